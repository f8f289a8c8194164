"""The OBJ and PLY of the export as they were written before they turned Y up: Z up, north +Z.
The f3d and Blender tests show on them that their orientation checks fail."""
import struct


def zUpObj(source, target):
    """The OBJ as it was written before: every v and vn (x, y, z) back to (x, -z, y)."""
    lines = []
    with open(source) as text:
        for line in text:
            fields = line.split()
            if fields and fields[0] in ("v", "vn"):
                x, y, z = fields[1:4]
                line = f"{fields[0]} {x} {z[1:] if z.startswith('-') else '-' + z} {y}\n"
            lines.append(line)
    with open(target, "w") as out:
        out.writelines(lines)


def zUpPly(source, target):
    """The PLY as it was written before: positions and normals (x, y, z) back to (x, -z, y)."""
    with open(source, "rb") as binary:
        data = bytearray(binary.read())
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode("ascii")
    vertices = int(header.split("element vertex ")[1].split()[0])
    for v in range(vertices):
        at = end + v * 40
        values = list(struct.unpack_from("<10f", data, at))
        for first in (0, 3):
            x, y, z = values[first:first + 3]
            values[first:first + 3] = [x, -z, y]
        struct.pack_into("<10f", data, at, *values)
    with open(target, "wb") as out:
        out.write(data)
