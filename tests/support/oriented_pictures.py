#!/usr/bin/python3
# Writes one picture stored turned or mirrored, with what tells a viewer
# how to show it upright, by writers other than the program's own decoder:
#
#   oriented_pictures.py WRITER ORIENTATION WIDTH HEIGHT OUT
#
# The upright picture is WIDTH x HEIGHT in four quarters: red top left,
# blue top right, green bottom left, white bottom right (as the tests'
# Quarters). ORIENTATION is
# the EXIF/TIFF value (1..8) for jpeg-pillow, jpeg-exiftool, tiff-pillow,
# tiff-tiffset; for the Targa writers it names the corner the rows start
# from: bottom-left, top-left, bottom-right, top-right.
#
#   jpeg-pillow   Pillow's JPEG with an EXIF Orientation
#   jpeg-exiftool netpbm's pnmtojpeg, its Orientation set by exiftool
#   tiff-pillow   Pillow's TIFF with an Orientation tag
#   tiff-tiffset  netpbm's pnmtotiff, its Orientation set by libtiff's tiffset
#   tiff-jpeg     Pillow's TIFF made JPEG-compressed (YCbCr) by libtiff's tiffcp
#   tiff-tiles    the same made tiled by tiffcp
#   tiff-jpeg-tiles  the same made JPEG-compressed and tiled by tiffcp
#   png-pillow    Pillow's PNG with an eXIf chunk
#   tga-pillow    Pillow's Targa (bottom-left or top-left)
#   tga-pillow-rle   the same run-length encoded
#   tga-netpbm    netpbm's pamtotga (the corner it writes: bottom-left)
#   tga-crafted   a plain Targa header with the corner in its descriptor
#
# Exit status 3 when a tool it needs is missing.
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from PIL import Image

COLOURS = ((255, 0, 0), (0, 0, 255), (0, 255, 0), (255, 255, 255))


def upright(width, height):
    picture = Image.new("RGB", (width, height))
    w, h = width // 2, height // 2
    picture.paste(COLOURS[0], (0, 0, w, h))
    picture.paste(COLOURS[1], (w, 0, width, h))
    picture.paste(COLOURS[2], (0, h, w, height))
    picture.paste(COLOURS[3], (w, h, width, height))
    return picture


# What the stored pixels are for each EXIF orientation: the upright picture
# undone by the orientation's transform (6 turns the stored picture a
# quarter clockwise to show it, so it is stored a quarter anticlockwise).
STORED = {
    1: None,
    2: Image.Transpose.FLIP_LEFT_RIGHT,
    3: Image.Transpose.ROTATE_180,
    4: Image.Transpose.FLIP_TOP_BOTTOM,
    5: Image.Transpose.TRANSPOSE,
    6: Image.Transpose.ROTATE_90,
    7: Image.Transpose.TRANSVERSE,
    8: Image.Transpose.ROTATE_270,
}

CORNERS = {"bottom-left": 0x00, "bottom-right": 0x10, "top-left": 0x20, "top-right": 0x30}


def need(tool):
    if shutil.which(tool) is None:
        sys.stderr.write("missing tool: %s\n" % tool)
        sys.exit(3)


def run(command, **kwargs):
    subprocess.run(command, check=True, **kwargs)


def stored(picture, orientation):
    method = STORED[orientation]
    return picture if method is None else picture.transpose(method)


def ppm(picture, folder):
    path = os.path.join(folder, "p.ppm")
    picture.save(path)
    return path


def crafted_targa(picture, corner, out):
    bits = CORNERS[corner]
    rows = picture
    if not bits & 0x20:
        rows = rows.transpose(Image.Transpose.FLIP_TOP_BOTTOM)
    if bits & 0x10:
        rows = rows.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, picture.width, picture.height, 24, bits)
    with open(out, "wb") as f:
        f.write(header + rows.tobytes("raw", "BGR"))


def main():
    writer, orientation, width, height, out = sys.argv[1:6]
    picture = upright(int(width), int(height))
    with tempfile.TemporaryDirectory() as folder:
        if writer == "jpeg-pillow":
            exif = Image.Exif()
            exif[274] = int(orientation)
            stored(picture, int(orientation)).save(out, "JPEG", quality=95, subsampling=0,
                                                   exif=exif.tobytes())
        elif writer == "jpeg-exiftool":
            need("pnmtojpeg")
            need("exiftool")
            with open(out, "wb") as f:
                run(["pnmtojpeg", "--quality=95", ppm(stored(picture, int(orientation)), folder)], stdout=f)
            run(["exiftool", "-q", "-overwrite_original", "-n", "-Orientation=" + orientation, out])
        elif writer == "tiff-pillow":
            stored(picture, int(orientation)).save(out, "TIFF", tiffinfo={274: int(orientation)})
        elif writer == "tiff-tiffset":
            need("pnmtotiff")
            need("tiffset")
            with open(out, "wb") as f:
                run(["pnmtotiff", ppm(stored(picture, int(orientation)), folder)], stdout=f)
            run(["tiffset", "-s", "274", orientation, out])
        elif writer in ("tiff-jpeg", "tiff-tiles", "tiff-jpeg-tiles"):
            need("tiffcp")
            plain = os.path.join(folder, "p.tif")
            stored(picture, int(orientation)).save(plain, "TIFF", tiffinfo={274: int(orientation)})
            options = {"tiff-jpeg": ["-c", "jpeg:95", "-r", "16"], "tiff-tiles": ["-t"],
                       "tiff-jpeg-tiles": ["-c", "jpeg:95", "-t"]}[writer]
            run(["tiffcp"] + options + [plain, out])
        elif writer == "png-pillow":
            exif = Image.Exif()
            exif[274] = int(orientation)
            stored(picture, int(orientation)).save(out, "PNG", exif=exif.tobytes())
        elif writer in ("tga-pillow", "tga-pillow-rle"):
            picture.save(out, "TGA", rle=writer.endswith("-rle"), orientation=1 if orientation == "top-left" else -1)
        elif writer == "tga-netpbm":
            need("pamtotga")
            with open(out, "wb") as f:
                run(["pamtotga", "-rgb", ppm(picture, folder)], stdout=f)
        elif writer == "tga-crafted":
            crafted_targa(picture, orientation, out)
        else:
            sys.stderr.write("unknown writer: %s\n" % writer)
            sys.exit(2)


if __name__ == "__main__":
    main()
