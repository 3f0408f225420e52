// Where the demo finds its script, and its command line.
#include "script_places.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "demo_options.h"

namespace shmup {
namespace {

// One row of the table: what is passed for the two folders and the path expected for the user's
// own script. An empty own means that the user has no place for a script.
struct PlaceCase {
    const char* name;
    const char* configHome;  // null: not set
    const char* home;
    const char* own;
};

class OwnScriptPlace : public ::testing::TestWithParam<PlaceCase> {};

// The program's folder is the same for each row, so the second check shows that the program's path
// doesn't depend on the other two arguments.
TEST_P(OwnScriptPlace, FollowsTheConfigurationFolder) {
    const PlaceCase& c = GetParam();
    const ScriptPlaces places = scriptPlaces("/opt/prog", c.configHome, c.home);
    EXPECT_EQ(places.own, c.own);
    EXPECT_EQ(places.program, "/opt/prog/demo.dat");
}

// An absolute configHome wins and is used directly, while home gets "/.config" added. A relative
// path counts as not set: "conf" with "/h" falls back to "/h/.config/shmup-demo/demo.dat", and "h"
// alone leaves nothing. The names label the cases, so they must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, OwnScriptPlace,
    ::testing::Values(
        PlaceCase{"configHome", "/c", "/h", "/c/shmup-demo/demo.dat"},
        PlaceCase{"homeWithoutConfigHome", nullptr, "/h", "/h/.config/shmup-demo/demo.dat"},
        PlaceCase{"emptyConfigHome", "", "/h", "/h/.config/shmup-demo/demo.dat"},
        PlaceCase{"relativeConfigHome", "conf", "/h", "/h/.config/shmup-demo/demo.dat"},
        PlaceCase{"configHomeWithoutHome", "/c", nullptr, "/c/shmup-demo/demo.dat"},
        PlaceCase{"neither", nullptr, nullptr, ""}, PlaceCase{"relativeHome", nullptr, "h", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// Runs the choice against a real folder on disk, which goes away with dir_ after each test. The
// user's folder exists at the start but holds no script.
class ChosenScript : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test works on paths below
        // an empty root.
        ASSERT_TRUE(dir_.isValid());
        places_ = {root() + "/config/shmup-demo/demo.dat", root() + "/prog/demo.dat"};
        std::filesystem::create_directories(root() + "/config/shmup-demo");
    }
    std::string root() const { return dir_.path().toStdString(); }
    static void write(const std::string& path) { std::ofstream(path) << "left\n"; }

    QTemporaryDir dir_;
    ScriptPlaces places_;
};

TEST_F(ChosenScript, IsTheUsersOwnWhenThereIsOne) {
    write(places_.program);
    EXPECT_EQ(chosenScript(places_), places_.program) << "none of the user's own yet";
    write(places_.own);
    EXPECT_EQ(chosenScript(places_), places_.own);
    // An empty own is what scriptPlaces gives when neither folder is usable; the choice must then
    // fall to the program's script.
    EXPECT_EQ(chosenScript({"", places_.program}), places_.program) << "no place for one";
}

TEST_F(ChosenScript, IsTheUsersOwnWhateverIsInItsPlace) {
    // Whatever is there is the user's, and is reported when it cannot be read rather than
    // silently passed over for the program's.
    const std::string own = places_.own;
    // Parent of the user's folder. The loop below removes and rebuilds it as a whole, so nothing
    // one case leaves behind reaches the next.
    const std::string config = root() + "/config";
    // The lambdas only describe the set-ups. Each runs later, from the loop, once the empty folder
    // is in place.
    const std::function<void()> cases[] = {
        [&] { std::filesystem::create_directory(own); },                       // a folder
        [&] { std::filesystem::create_symlink(root() + "/nowhere", own); },    // a link to nothing
        [&] { std::filesystem::create_symlink(own, own); },                    // a link to itself
        [&] {                                                                  // a loop of two
            // Each link names the other, so following own leads to own.b and back without end.
            std::filesystem::create_symlink(own + ".b", own);
            std::filesystem::create_symlink(own, own + ".b");
        },
        [&] {  // a loop of links on the way to it
            // The real folder has to go first, because a link can't be created under a name that
            // exists. The loop is then met before demo.dat is even looked up.
            std::filesystem::remove_all(config + "/shmup-demo");
            std::filesystem::create_symlink(config + "/shmup-demo", config + "/shmup-demo");
        },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // remove_all deletes links themselves and doesn't follow them, so the looping ones can be
        // cleared too. Without this, creating the next link at own would throw.
        std::filesystem::remove_all(config);
        std::filesystem::create_directories(config + "/shmup-demo");
        cases[i]();
        EXPECT_EQ(chosenScript(places_), own) << "case " << i;
    }
}

TEST_F(ChosenScript, PassesOverAPlaceWithNothingInIt) {
    // Now a parent folder is missing, not just the script, and that must still count as nothing
    // there.
    std::filesystem::remove_all(root() + "/config");
    EXPECT_EQ(chosenScript(places_), places_.program) << "no folder for it";
    // This can only create a file because the folder of that name was removed above. The path to
    // the script now runs through something that isn't a folder.
    std::ofstream(root() + "/config") << "a file where the folder would be\n";
    EXPECT_EQ(chosenScript(places_), places_.program) << "no folder on the way";
}

TEST(ChosenScriptLook, OnlyNothingThereChoosesTheProgramsScript) {
    // The look's failures as a folder the user may not enter, a failing disk or a name too
    // long give them: root, who runs the tests, is let into every folder.
    const ScriptPlaces places{"/c/shmup-demo/demo.dat", "/opt/prog/demo.dat"};
    // Pairs the error number the look returns with the path that must be chosen; 0 means that
    // something was found. The rows hold references into places, which therefore has to outlive
    // them.
    const struct {
        int error;
        const std::string& chosen;
    } cases[] = {
        {0, places.own},          {EACCES, places.own},          {ELOOP, places.own},
        {EIO, places.own},        {ENAMETOOLONG, places.own},    {ENOENT, places.program},
        {ENOTDIR, places.program},
    };
    for (const auto& c : cases) {
        std::string looked;
        // Stands in for the look at the disk: it notes the path it was asked about and answers
        // with the row's error.
        const auto look = [&](const std::string& path) {
            looked = path;
            return c.error;
        };
        EXPECT_EQ(chosenScript(places, look), c.chosen) << std::strerror(c.error);
        // looked starts empty in each round, so this also fails if the look was never called.
        EXPECT_EQ(looked, places.own);
    }
}

TEST(ScriptPlacesMessage, NamesBothPlaces) {
    const std::string both = describeScriptPlaces({"/c/shmup-demo/demo.dat", "/opt/prog/demo.dat"});
    EXPECT_NE(both.find("/c/shmup-demo/demo.dat"), std::string::npos) << both;
    EXPECT_NE(both.find("/opt/prog/demo.dat"), std::string::npos) << both;
    // Without a place of the user's own, the message must still name the program's script.
    const std::string one = describeScriptPlaces({"", "/opt/prog/demo.dat"});
    EXPECT_NE(one.find("/opt/prog/demo.dat"), std::string::npos) << one;
}

TEST(DemoCommandLine, TakesHelpVersionAndARecordingsFile) {
    // Puts the program's name in front, as in a real argv, so the cases list only the words that
    // follow it.
    auto parse = [](std::initializer_list<const char*> words) {
        std::vector<const char*> argv{"shmup-demo"};
        argv.insert(argv.end(), words);
        return parseDemoCommandLine(static_cast<int>(argv.size()), argv.data());
    };
    using Action = CommandLine::Action;
    EXPECT_EQ(parse({}).action, Action::Run);
    EXPECT_EQ(parse({"--help"}).action, Action::Help);
    EXPECT_EQ(parse({"--version"}).action, Action::Version);
    const CommandLine record = parse({"--record", "run.events"});
    EXPECT_EQ(record.action, Action::Run);
    EXPECT_EQ(record.value("record"), "run.events");
    // An option that needs a file name is refused when the name is missing, not run without it.
    EXPECT_EQ(parse({"--record"}).action, Action::Refuse);
    // Replaying and recording may be combined, and each option keeps its own value.
    const CommandLine both = parse({"--replay", "run.events", "--record", "again.events"});
    EXPECT_EQ(both.action, Action::Run);
    EXPECT_EQ(both.value("replay"), "run.events");
    EXPECT_EQ(both.value("record"), "again.events");
    EXPECT_EQ(parse({"--replay"}).action, Action::Refuse);
    // An option that isn't known is refused even with a value after it, and so is a bare word such
    // as a script's name.
    EXPECT_EQ(parse({"--seed", "5"}).action, Action::Refuse);
    EXPECT_EQ(parse({"demo.dat"}).action, Action::Refuse);
    // The help has to tell users where their own script goes, so its last two path parts are
    // looked for.
    const std::string usage = usageText(demoCommandLineSyntax());
    EXPECT_NE(usage.find("shmup-demo/demo.dat"), std::string::npos) << usage;
}

}  // namespace
}  // namespace shmup
