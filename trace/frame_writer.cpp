// The pictures of a traced run, as PNG files.

#include "frame_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "sprite_book.h"
#include "twips.h"

namespace shmup {

namespace {

// The playfield is black but for a few sprites, stars and beams: with no filter, zlib's
// fastest level writes a 1080p picture in about 12 ms and 30 KB, where libpng's adaptive
// filters and the default level take 70 ms for 9 KB.
constexpr int kZlibLevel = 1;

// libpng reports a failure by jumping back to the setjmp() in encodePng(), past every C++
// frame in between: nothing there may need destroying.
struct PngFailure {
    char message[200] = "libpng failed";
};

void pngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngAppend(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        out->insert(out->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    if (!stored)
        png_error(png, "out of memory");
}

void pngFlush(png_structp) {}

// The picture as a PNG file in `out`: 8-bit RGB, no chunk but the picture's own (no time,
// no text, no resolution), so that the same picture always gives the same bytes.
bool encodePng(const QImage& image, std::vector<unsigned char>& out, PngFailure& failure) {
    out.clear();
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, pngError, pngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, pngAppend, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                 static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kZlibLevel);
    png_write_info(png, info);
    // Format_RGB32 is 0xffRRGGBB in the machine's byte order: the rows go in as they are,
    // libpng dropping the 0xff byte and putting the colours in file order.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    for (int y = 0; y < image.height(); ++y) png_write_row(png, image.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string cannotWrite(const std::string& path, const char* why) {
    return "cannot write the picture \"" + path + "\": " + why;
}

// Every byte, or the reason it could not be written.
std::optional<std::string> writeFile(const std::string& path,
                                     const std::vector<unsigned char>& bytes) {
    errno = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return cannotWrite(path, std::strerror(errno));
    const unsigned char* at = bytes.data();
    std::size_t left = bytes.size();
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
    : folder_(std::move(folder)), canvas_(loadSpritePictures(), canvasSize(sizes)) {}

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
    PngFailure failure;
    if (!encodePng(canvas_.image(), png_, failure))
        return cannotWrite(path, failure.message);
    return writeFile(path, png_);
}

}  // namespace shmup
