// An independent reader of DXF files for the export tests: Debian's python3-ezdxf reads the file
// strictly and audits it. Tests skip this check when the package is not installed.
#pragma once

#include "common/EzdxfScript.h"

#include <string>

struct DxfReadResult {
    bool available = false;  // python3 with ezdxf could be run
    bool ok = false;         // read, audited with no errors and no fixes
    std::string output;      // the reader's report: one line per entity of model space, or the problems
};

inline DxfReadResult ReadDxfWithEzdxf(const std::string& path)
{
    static const char* const kScript = R"(
try:
    doc = ezdxf.readfile(sys.argv[1])
except Exception as error:
    print("READ-ERROR", type(error).__name__, error)
    sys.exit(1)
auditor = doc.audit()
for error in auditor.errors:
    print("AUDIT-ERROR", error.code, error.message)
for fix in auditor.fixes:
    print("AUDIT-FIX", fix.code, fix.message)
for entity in doc.modelspace():
    line = [entity.dxftype(), entity.dxf.layer, str(entity.dxf.color)]
    if entity.dxftype() == "LINE":
        line += ["%g,%g" % (entity.dxf.start.x, entity.dxf.start.y), "%g,%g" % (entity.dxf.end.x, entity.dxf.end.y)]
    elif entity.dxftype() == "POLYLINE":
        line += ["closed" if entity.is_closed else "open"]
        line += ["%g,%g,%g,%g,%g" % (v.dxf.location.x, v.dxf.location.y, v.dxf.start_width, v.dxf.end_width,
                                     v.dxf.bulge) for v in entity.vertices]
    elif entity.dxftype() == "CIRCLE":
        line += ["%g,%g" % (entity.dxf.center.x, entity.dxf.center.y), "%g" % entity.dxf.radius]
    elif entity.dxftype() == "ARC":
        line += ["%g,%g" % (entity.dxf.center.x, entity.dxf.center.y), "%g" % entity.dxf.radius,
                 "%g" % entity.dxf.start_angle, "%g" % entity.dxf.end_angle]
    elif entity.dxftype() == "TEXT":
        line += [entity.dxf.text]
    elif entity.dxftype() == "DIMENSION":
        block = doc.blocks.get(entity.dxf.geometry)
        line += [entity.dxf.geometry, str(len(block)) if block is not None else "no-block"]
    print(" ".join(line))
sys.exit(1 if auditor.has_errors or auditor.has_fixes else 0)
)";
    const EzdxfRun run = RunEzdxfScript(kScript, path);
    DxfReadResult result;
    result.output = run.output;
    result.available = run.available;
    result.ok = run.available && run.exitCode == 0;
    return result;
}
