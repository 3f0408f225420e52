// The trace line: the whole game state of a tick as one line of JSON.

#include "trace_json.h"

#include <charconv>
#include <cstdio>

namespace shmup {

namespace {

// Builds one JSON object per tick by appending text straight to the caller's string.
// appendTraceLine walks the game state in a fixed order, using small helpers for keys, numbers,
// arrays, directions and calls. Commas are placed by hand, so each helper relies on what its
// caller has already written. Nothing is cleared first, and no line end is added.
void appendInt(std::string& out, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Array1 is indexed from 1 to size() inclusive. The element type picks the number form at compile
// time, so whole-number arrays never go through the floating-point overloads.
template <class T, std::size_t N>
void appendArray(std::string& out, const Array1<T, N>& a) {
    out += '[';
    for (int i = 1; i <= a.size(); ++i) {
        if (i > 1)
            out += ',';
        if constexpr (std::is_floating_point_v<T>) {
            appendNumber(out, a[i]);
        } else {
            appendInt(out, a[i]);
        }
    }
    out += ']';
}

// This overload and the one for std::int32_t let appendInvaders print a coordinate by its own
// type, since the rows don't all store X and Y alike.
void appendValue(std::string& out, float v) {
    appendNumber(out, v);
}
void appendValue(std::string& out, std::int32_t v) {
    appendInt(out, v);
}

// One field of every invader, in hit-flag order.
template <class Field>
void appendInvaders(std::string& out, const GameState& s, Field field) {
    out += '[';
    for (int flag = 1; flag <= kInvaders; ++flag) {
        if (flag > 1)
            out += ',';
        // The generic lambda is compiled for each pair of types withInvader passes, and overload
        // resolution then picks the matching appendValue.
        withInvader(s, flag, [&](const auto& X, const auto& Y) { appendValue(out, field(X, Y)); });
    }
    out += ']';
}

// Writes the comma before the key, so it can't be used for an object's first member; "tick" is
// written by hand for that reason. The name is not escaped and must be plain text.
void key(std::string& out, const char* name) {
    out += ",\"";
    out += name;
    out += "\":";
}

// The returned text carries its own JSON quotes, so callers append it as it is.
const char* directionName(RowDirection d) {
    return d == RowDirection::LEFT ? "\"LEFT\"" : "\"RIGHT\"";
}

const char* shipDirectionName(ShipDirection d) {
    switch (d) {
        case ShipDirection::Left:
            return "\"Left\"";
        case ShipDirection::Right:
            return "\"Right\"";
        // Leaves the switch for the return below, which also answers for a value outside the
        // enumeration.
        case ShipDirection::None:
            break;
    }
    return "\"None\"";
}

// A call becomes an array with its name first and its arguments after. Kinds without arguments
// write their closing bracket and return; the others break and share the one at the end. A line
// from (1, 2) to (3, 4) in red gives ["line",1,2,3,4,"#ff0000"].
void appendCall(std::string& out, const Call& c) {
    auto coloured = [&](Colour col) {
        out += ",\"";
        out += colourText(col);
        out += '"';
    };
    auto number = [&](float v) {
        out += ',';
        appendNumber(out, v);
    };
    switch (c.kind) {
        case Call::Kind::clear:
            out += "[\"clear\"]";
            return;
        case Call::Kind::line:
            out += "[\"line\"";
            number(c.x1), number(c.y1), number(c.x2), number(c.y2);
            coloured(c.colour);
            break;
        case Call::Kind::circle:
            out += "[\"circle\"";
            number(c.x1), number(c.y1);
            out += ',';
            appendInt(out, c.radius);
            coloured(c.colour);
            break;
        case Call::Kind::sprite:
            out += "[\"sprite\",\"";
            out += spriteName(c.sprite);
            out += '"';
            number(c.x1), number(c.y1);
            break;
        case Call::Kind::patch:
            out += "[\"patch\"";
            number(c.x1), number(c.y1);
            break;
        // Writes nothing at all, so the caller has to skip this kind before adding a comma, or an
        // empty element would be left in the array.
        case Call::Kind::movePatch:
            return;
        case Call::Kind::timerStart:
            out += "[\"timerStart\"]";
            return;
        case Call::Kind::timerStop:
            out += "[\"timerStop\"]";
            return;
        case Call::Kind::keyPreview:
            out += "[\"keyPreview\"]";
            return;
        case Call::Kind::centrePanel:
            out += "[\"centrePanel\"]";
            return;
        case Call::Kind::sound:
            out += "[\"sound\"]";
            return;
        case Call::Kind::pause:
            out += "[\"pause\"]";
            return;
    }
    out += ']';
}

}  // namespace

// The shortest text that reads back as the same single-precision value.
void appendNumber(std::string& out, float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendNumber(std::string& out, double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendJsonString(std::string& out, const std::string& utf8) {
    out += '"';
    // Taken as unsigned so that UTF-8 bytes from 0x80 up pass through unchanged; as negative chars
    // they would fall under the control-character test.
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Two hex digits for each channel, so 255, 128, 0 gives #ff8000; with the terminator that fills
// all eight bytes of buf.
std::string colourText(Colour c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

void appendTraceLine(std::string& out, std::int64_t tick, const GameState& s,
                     std::int16_t scriptDelay, const std::vector<std::string>& echoes,
                     const std::vector<Call>* calls) {
    out += "{\"tick\":";
    appendInt(out, tick);
    key(out, "shipX"), appendNumber(out, s.ShipX);
    key(out, "shipY"), appendNumber(out, s.ShipY);
    key(out, "shipDir"), out += shipDirectionName(s.ShipDirection);
    key(out, "laserState"), appendInt(out, s.LaserState);
    key(out, "laserX"), appendInt(out, s.LaserX);
    key(out, "laserEndY"), appendInt(out, s.LaserEndY);
    key(out, "laserColour1"), out += '"' + colourText(s.LaserColour1) + '"';
    key(out, "laserColour2"), out += '"' + colourText(s.LaserColour2) + '"';
    key(out, "rowDir");
    out += '[';
    for (RowDirection d :
         {s.A.direction, s.B.direction, s.C.direction, s.D.direction, s.E.direction}) {
        // An opening bracket at the end of the text means no element has been written yet. Each
        // direction ends in a quote, so the test holds only for the first one.
        if (out.back() != '[')
            out += ',';
        out += directionName(d);
    }
    out += ']';
    // Invaders in hit-flag order; row A's Y and row E's whole-number fields print as integers.
    key(out, "x");
    appendInvaders(out, s, [](const auto& X, const auto&) { return X; });
    key(out, "y");
    appendInvaders(out, s, [](const auto&, const auto& Y) { return Y; });
    key(out, "hitFlags");
    out += '[';
    // Lists the numbers of the flags that are set, not one value per invader: flags 3 and 7 give
    // [3,7], and none set gives [].
    for (int f = 1; f <= kInvaders; ++f) {
        if (!s.HitFlags[f])
            continue;
        if (out.back() != '[')
            out += ',';
        appendInt(out, f);
    }
    out += ']';
    key(out, "exploding"), out += s.Exploding ? "true" : "false";
    key(out, "explosionFrame"), appendInt(out, s.ExplosionFrame);
    key(out, "explosionX"), appendNumber(out, s.ExplosionX);
    key(out, "explosionY"), appendNumber(out, s.ExplosionY);
    key(out, "kills"), appendInt(out, s.Kills);
    key(out, "scriptDelay"), appendInt(out, scriptDelay);
    key(out, "starX"), appendArray(out, s.StarX);
    key(out, "starY"), appendArray(out, s.StarY);
    key(out, "starSpeed"), appendArray(out, s.StarSpeed);
    key(out, "starRadius"), appendArray(out, s.StarRadius);
    key(out, "echo");
    out += '[';
    for (std::size_t i = 0; i < echoes.size(); ++i) {
        if (i > 0)
            out += ',';
        appendJsonString(out, echoes[i]);
    }
    out += ']';
    // A null pointer leaves the key out entirely, while an empty list still writes "calls":[].
    if (calls != nullptr) {
        key(out, "calls");
        out += '[';
        bool first = true;
        for (const Call& c : *calls) {
            if (c.kind == Call::Kind::movePatch)
                continue;
            if (!first)
                out += ',';
            // Cleared only once a call is really written, so skipped calls at the front don't
            // leave a leading comma.
            first = false;
            appendCall(out, c);
        }
        out += ']';
    }
    out += '}';
}

}  // namespace shmup
