// Runs a Python script with Debian's python3-ezdxf on one DXF file, for the tests' outside readers.
// The script finds the module imported as `ezdxf` and the file's path in sys.argv[1].
#pragma once

#include <QProcess>
#include <QStringList>

#include <string>

struct EzdxfRun {
    bool available = false;  // python3 with ezdxf could be run
    int exitCode = -1;
    std::string output;      // standard output, then standard error
};

inline EzdxfRun RunEzdxfScript(const std::string& script, const std::string& path)
{
    static const std::string kImport = R"(
import sys
try:
    import ezdxf
    from ezdxf import recover
except ImportError:
    print("NO-EZDXF")
    sys.exit(3)
)";
    EzdxfRun run;
    QProcess process;
    process.start("/usr/bin/python3",
                  QStringList{"-c", QString::fromStdString(kImport + script), QString::fromStdString(path)});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.output = process.readAllStandardOutput().toStdString() + process.readAllStandardError().toStdString();
    run.exitCode = process.exitCode();
    run.available = process.error() != QProcess::FailedToStart && process.exitStatus() == QProcess::NormalExit
        && run.exitCode != 3;
    return run;
}
