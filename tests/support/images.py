"""Pictures read pixel by pixel: screenshots (xwd's dump of the root window) and the sprite
bitmaps the program paints (BMP), both as packed RGB rows, so that a picture can be found on
the screen exactly."""

import struct


class Image:
    """A screenshot as packed RGB bytes, three to a pixel, rows top to bottom."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_xwd(cls, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, _version, pixmap_format, _depth, width, height = fields[:6]
        byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
        red_mask, green_mask, blue_mask = fields[14:17]
        ncolors = fields[19]
        # 32-bit pixels, or 24-bit ones packed in lines padded to bytes_per_line.
        size = bits_per_pixel // 8
        if pixmap_format != 2 or size not in (3, 4):
            raise RuntimeError(f"cannot read a screenshot of {bits_per_pixel}-bit pixels")
        start = header_size + 12 * ncolors
        pixels = data[start:start + bytes_per_line * height]
        if bytes_per_line != size * width:
            pixels = b"".join(pixels[y * bytes_per_line:y * bytes_per_line + size * width]
                              for y in range(height))
        # Byte positions of red, green and blue within a pixel.
        def place(mask):
            shift = (mask & -mask).bit_length() - 1
            return shift // 8 if byte_order == 0 else size - 1 - shift // 8
        rgb = bytearray(3 * width * height)
        rgb[0::3] = pixels[place(red_mask)::size]
        rgb[1::3] = pixels[place(green_mask)::size]
        rgb[2::3] = pixels[place(blue_mask)::size]
        return cls(width, height, bytes(rgb))

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def row(self, y, x0=0, x1=None):
        x1 = self.width if x1 is None else x1
        i = 3 * (y * self.width)
        return self.rgb[i + 3 * x0:i + 3 * x1]

    def count(self, rect, predicate):
        x, y, w, h = rect
        n = 0
        for yy in range(max(0, y), min(self.height, y + h)):
            row = self.row(yy, max(0, x), min(self.width, x + w))
            for i in range(0, len(row), 3):
                if predicate(row[i], row[i + 1], row[i + 2]):
                    n += 1
        return n

    def find(self, picture, region=None, rows=None):
        """Top-left corners where the picture's figure shows exactly, pixel for pixel.

        Only the figure (the picture's bounding box of non-black pixels) is compared, so a
        picture whose black margin lies partly off the screen is still found; rows limits the
        comparison to the picture's first rows, for a picture cut off at the bottom."""
        fx, fy, fw, fh = picture.figure
        if rows is not None:
            fh = min(fh, rows - fy)
        # The figure row with the most colour is searched for; the others confirm.
        key = max(range(fy, fy + fh), key=lambda y: len(set(picture.row(y)[3 * fx:3 * (fx + fw)])))
        needle = picture.row(key)[3 * fx:3 * (fx + fw)]
        # The region holds the corners searched for; a picture may start off the screen.
        rx, ry, rw, rh = region or (-picture.width, -picture.height,
                                    self.width + picture.width, self.height + picture.height)
        found = []
        for y in range(max(0, ry + key), min(self.height, ry + rh + key)):
            row = self.row(y)
            start = 0
            while True:
                i = row.find(needle, start)
                if i < 0:
                    break
                start = i + 1
                if i % 3:
                    continue
                x = i // 3 - fx
                top = y - key
                if not (rx <= x < rx + rw) or top + fy < 0 or top + fy + fh > self.height:
                    continue
                if all(self.row(top + yy, x + fx, x + fx + fw) == picture.row(yy)[3 * fx:3 * (fx + fw)]
                       for yy in range(fy, fy + fh)):
                    found.append((x, top))
        return found

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.rgb)


class Picture:
    """A sprite bitmap (8-bit palette or 24-bit BMP), as the program paints it."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:2] != b"BM":
            raise RuntimeError(f"{path} is not a bitmap")
        offset = struct.unpack_from("<I", data, 10)[0]
        header = struct.unpack_from("<I", data, 14)[0]
        width, height, _planes, bpp = struct.unpack_from("<iiHH", data, 18)
        colours = struct.unpack_from("<I", data, 46)[0] if header >= 40 else 0
        palette = []
        if bpp <= 8:
            base = 14 + header
            for i in range(colours or 2 ** bpp):
                b, g, r = data[base + 4 * i:base + 4 * i + 3]
                palette.append(bytes((r, g, b)))
        stride = (width * bpp + 31) // 32 * 4
        rows = []
        for y in range(abs(height)):
            src_y = abs(height) - 1 - y if height > 0 else y
            line = data[offset + src_y * stride:offset + (src_y + 1) * stride]
            if bpp == 8:
                rows.append(b"".join(palette[line[x]] for x in range(width)))
            elif bpp == 24:
                rows.append(b"".join(bytes((line[3 * x + 2], line[3 * x + 1], line[3 * x]))
                                     for x in range(width)))
            else:
                raise RuntimeError(f"{path}: {bpp}-bit bitmaps are not read here")
        self.width, self.height, self._rows = width, abs(height), rows
        xs = [x for y in range(self.height) for x in range(width) if rows[y][3 * x:3 * x + 3] != b"\0\0\0"]
        ys = [y for y in range(self.height) if rows[y].strip(b"\0")]
        self.figure = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def row(self, y):
        return self._rows[y]

    def enlarged(self, k):
        """The picture as a screen of the whole scale k shows it: each pixel a k x k block."""
        big = object.__new__(Picture)
        big.width, big.height = self.width * k, self.height * k
        big._rows = [b"".join(row[3 * x:3 * x + 3] * k for x in range(self.width))
                     for row in self._rows for _ in range(k)]
        big.figure = tuple(v * k for v in self.figure)
        return big
