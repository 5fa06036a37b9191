"""Reads a DXF file strictly with ezdxf (no recovery), audits it and prints what it found:
the extents, then each entity of the model space with its widths and points, one per line.
Exit status 1 when the file is refused or the audit finds errors."""
import sys

import ezdxf


def main(path):
    try:
        doc = ezdxf.readfile(path)
    except Exception as e:  # refused: say why
        print("REFUSED", type(e).__name__, e)
        return 1
    auditor = doc.audit()
    for err in auditor.errors:
        print("AUDIT", err.message)
    if auditor.has_errors:
        return 1
    ext_min, ext_max = doc.header["$EXTMIN"], doc.header["$EXTMAX"]
    print("EXTMIN %.6f %.6f" % (ext_min[0], ext_min[1]))
    print("EXTMAX %.6f %.6f" % (ext_max[0], ext_max[1]))
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind == "POLYLINE":
            vertices = list(e.vertices)
            print("POLYLINE %.6f %.6f %d" % (e.dxf.default_start_width,
                                             e.dxf.default_end_width, len(vertices)))
            for v in vertices:
                print("%.6f %.6f" % (v.dxf.location.x, v.dxf.location.y))
        elif kind == "POINT":
            print("POINT %.6f %.6f" % (e.dxf.location.x, e.dxf.location.y))
        else:
            print("OTHER", kind)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
