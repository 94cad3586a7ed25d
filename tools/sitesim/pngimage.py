"""A tiny PNG writer and reader (8-bit grey pictures, zlib only) and the
CAPTCHA picture of a code drawn with a 5x7 pixel font."""
import random
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"

# The letters a CAPTCHA code is made of: none that is easily mistaken for
# another (no 0/O, 1/I/L, 5/S, 8/B).
ALPHABET = "2345679ACEFHKMNPRTWXY"

# 5 columns by 7 rows; "#" is ink.
FONT = {
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
}

# Layout of a CAPTCHA picture: every font pixel is SCALE x SCALE picture
# pixels; glyph cells are GLYPH_W wide with GAP between them, MARGIN around.
SCALE = 3
GAP = 2
MARGIN = 4
INK = 0
PAPER = 255
NOISE = 200   # lighter than INK: a reader that keeps pixels below 128 sees only glyphs


def _chunk(tag, data):
    return (struct.pack(">I", len(data)) + tag + data +
            struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))


def encode_grey(width, height, rows):
    """PNG bytes of a width x height 8-bit grey picture; rows is a list of
    `height` byte strings of `width` bytes each."""
    if len(rows) != height or any(len(r) != width for r in rows):
        raise ValueError("rows do not match the picture size")
    raw = b"".join(b"\x00" + bytes(r) for r in rows)   # filter type 0 on every row
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return (SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(raw, 9)) +
            _chunk(b"IEND", b""))


def decode_grey(data):
    """(width, height, rows) of a PNG written by encode_grey. Checks the
    signature and every chunk's CRC; raises ValueError on anything else."""
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG")
    pos = len(SIGNATURE)
    width = height = None
    idat = b""
    while pos < len(data):
        if pos + 8 > len(data):
            raise ValueError("truncated chunk")
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4:
            raise ValueError("truncated chunk")
        if struct.unpack(">I", crc)[0] != zlib.crc32(tag + body) & 0xFFFFFFFF:
            raise ValueError("bad CRC in chunk %r" % tag)
        if tag == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 0, 0):
                raise ValueError("only 8-bit grey pictures are read")
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
        pos += 12 + length
    if width is None:
        raise ValueError("no IHDR chunk")
    raw = zlib.decompress(idat)
    stride = width + 1
    if len(raw) != stride * height:
        raise ValueError("pixel data of the wrong size")
    rows = []
    for y in range(height):
        if raw[y * stride] != 0:
            raise ValueError("unsupported row filter")
        rows.append(raw[y * stride + 1:(y + 1) * stride])
    return width, height, rows


def new_code(rng=random, length=5):
    return "".join(rng.choice(ALPHABET) for _ in range(length))


def captcha_size(length):
    width = 2 * MARGIN + length * 5 * SCALE + (length - 1) * GAP * SCALE
    height = 2 * MARGIN + 7 * SCALE
    return width, height


def captcha_png(code, rng=random):
    """The picture of `code` (letters of ALPHABET) on light noise."""
    width, height = captcha_size(len(code))
    pixels = [bytearray([PAPER]) * width for _ in range(height)]
    for _ in range(width * height // 12):
        pixels[rng.randrange(height)][rng.randrange(width)] = NOISE
    for i, ch in enumerate(code):
        glyph = FONT[ch]
        left = MARGIN + i * (5 + GAP) * SCALE
        for gy, line in enumerate(glyph):
            for gx, cell in enumerate(line):
                if cell != "#":
                    continue
                for dy in range(SCALE):
                    row = pixels[MARGIN + gy * SCALE + dy]
                    for dx in range(SCALE):
                        row[left + gx * SCALE + dx] = INK
    return encode_grey(width, height, [bytes(r) for r in pixels])


def read_captcha(data):
    """Reads back the code of a picture made by captcha_png (the glyph cells
    sit at known places, so this is a plain lookup, not recognition)."""
    width, height, rows = decode_grey(data)
    cell = (5 + GAP) * SCALE
    length = (width - 2 * MARGIN + GAP * SCALE) // cell
    if captcha_size(length) != (width, height):
        raise ValueError("not a CAPTCHA picture")
    shapes = {tuple(v): k for k, v in FONT.items()}
    code = ""
    for i in range(length):
        left = MARGIN + i * cell
        glyph = tuple("".join("#" if rows[MARGIN + gy * SCALE + 1][left + gx * SCALE + 1] < 128 else " "
                              for gx in range(5)) for gy in range(7))
        if glyph not in shapes:
            raise ValueError("unknown glyph at position %d" % i)
        code += shapes[glyph]
    return code
