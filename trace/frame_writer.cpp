// The pictures of a traced run, as PNG files.

#include "frame_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageWriter>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "sprite_book.h"
#include "twips.h"

namespace shmup {

namespace {

// Qt's PNG writer takes a quality, 0 to 100, for the zlib level: 50 is level 4, which
// packs the playfield's black nearly as tight as level 9 in a fraction of the time.
constexpr int kPngQuality = 50;

// 96 dots an inch. The PNG file carries the image's resolution; a fixed one keeps it from
// depending on what Qt guesses for a screen it does not have.
constexpr int kDotsPerMetre = 3780;

std::string cannotWrite(const std::string& path, const char* why) {
    return "cannot write the picture \"" + path + "\": " + why;
}

// Every byte, or the reason it could not be written.
std::optional<std::string> writeFile(const std::string& path, const QByteArray& bytes) {
    errno = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return cannotWrite(path, std::strerror(errno));
    const char* at = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return cannotWrite(path, std::strerror(error));
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        return cannotWrite(path, std::strerror(errno));
    return std::nullopt;
}

}  // namespace

std::optional<std::string> frameFolderProblem(const std::string& folder) {
    auto problem = [&](const char* why) {
        return "cannot write pictures into \"" + folder + "\": " + why;
    };
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return problem(std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return problem("it is not a folder");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return problem(std::strerror(errno));
    return std::nullopt;
}

FrameWriter::FrameWriter(std::string folder, const WindowSizes& sizes)
    : folder_(std::move(folder)), canvas_(loadSpritePictures(), canvasSize(sizes)) {
    canvas_.setAllocator([](QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.setDotsPerMeterX(kDotsPerMetre);
        image.setDotsPerMeterY(kDotsPerMetre);
        return image;
    });
}

QSize FrameWriter::canvasSize(const WindowSizes& sizes) {
    return pixelSize(sizes.CW, sizes.CH).boundedTo(CanvasSurface::kLargestScreen);
}

std::string FrameWriter::fileName(long long tick) {
    char name[40];
    std::snprintf(name, sizeof name, "tick-%06lld.png", tick);
    return name;
}

void FrameWriter::resized(long long /*tick*/, const WindowSizes& sizes) {
    // As the window's canvas takes the drawing area's new size before the rules hear of it.
    canvas_.resize(canvasSize(sizes));
}

void FrameWriter::tickStarts(long long /*tick*/) {
    // What changed is for a window to repaint; here it would only pile up.
    canvas_.takeDirtyRects();
}

std::optional<std::string> FrameWriter::write(long long tick) {
    const std::string path = folder_ + "/" + fileName(tick);
    QBuffer buffer(&png_);
    buffer.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(kPngQuality);
    if (!writer.write(canvas_.image()))
        return cannotWrite(path, qPrintable(writer.errorString()));
    buffer.close();
    return writeFile(path, png_);
}

}  // namespace shmup
