// The geometry of a DXF file as an outside reader sees it: Debian's python3-ezdxf recovers the file
// (its most forgiving reader, which reports every repair it had to make) and audits it, then lists the
// model space entities with their numbers. Tests compare those numbers with the drawing.
#pragma once

#include "common/EzdxfScript.h"

#include <locale>
#include <sstream>
#include <string>
#include <vector>

struct DxfEntityGeometry {
    std::string type;
    std::string layer;
    // LINE: x1 y1 x2 y2; ARC: cx cy r startDegrees endDegrees; CIRCLE: cx cy r; TEXT: x y height;
    // POLYLINE: closed (0 or 1), then x y startWidth endWidth bulge per vertex.
    std::vector<double> numbers;
    std::string text;  // TEXT only
};

struct DxfGeometry {
    bool available = false;  // python3 with ezdxf could be run
    bool clean = false;      // recovered and audited without a repair or an error
    std::string report;      // the reader's whole output, for failure messages
    std::vector<DxfEntityGeometry> entities;
};

inline DxfGeometry ReadDxfGeometry(const std::string& path)
{
    static const char* const kScript = R"(
try:
    doc, auditor = recover.readfile(sys.argv[1])
except Exception as error:
    print("READ-ERROR", type(error).__name__, error)
    sys.exit(1)
audit = doc.audit()
problems = 0
for report in (auditor, audit):
    for error in report.errors:
        print("AUDIT-ERROR", error.code, error.message)
        problems += 1
    for fix in report.fixes:
        print("AUDIT-FIX", fix.code, fix.message)
        problems += 1
def numbers(values):
    return " ".join(repr(float(v)) for v in values)
for e in doc.modelspace():
    kind, layer = e.dxftype(), e.dxf.layer
    if kind == "LINE":
        values = [e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y]
    elif kind == "ARC":
        values = [e.dxf.center.x, e.dxf.center.y, e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle]
    elif kind == "CIRCLE":
        values = [e.dxf.center.x, e.dxf.center.y, e.dxf.radius]
    elif kind == "TEXT":
        values = [e.dxf.insert.x, e.dxf.insert.y, e.dxf.height]
    elif kind == "POLYLINE":
        values = [1 if e.is_closed else 0]
        for v in e.vertices:
            values += [v.dxf.location.x, v.dxf.location.y, v.dxf.start_width, v.dxf.end_width, v.dxf.bulge]
    else:
        values = []
    print("ENTITY", kind, layer.encode("unicode_escape").decode("ascii").replace(" ", "\\x20"), numbers(values))
    if kind == "TEXT":
        print("TEXT", e.dxf.text)
sys.exit(1 if problems else 0)
)";
    const EzdxfRun run = RunEzdxfScript(kScript, path);
    DxfGeometry result;
    result.report = run.output;
    result.available = run.available;
    result.clean = run.available && run.exitCode == 0;
    std::istringstream lines(result.report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("TEXT ", 0) == 0 && !result.entities.empty()) {
            result.entities.back().text = line.substr(5);
            continue;
        }
        if (line.rfind("ENTITY ", 0) != 0)
            continue;
        std::istringstream fields(line.substr(7));
        fields.imbue(std::locale::classic());
        DxfEntityGeometry entity;
        fields >> entity.type >> entity.layer;
        for (double value; fields >> value;)
            entity.numbers.push_back(value);
        result.entities.push_back(std::move(entity));
    }
    return result;
}
