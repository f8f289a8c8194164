#!/usr/bin/python3
"""The exports in Blender, in the background: blender_scene.py imports each one with the default
options and checks the scene. Blender is a large package that only this test needs: where it is
not installed the test says so in one line and is skipped (status 77); CI installs it.
Usage: blender_test.py EXPORTER
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from z_up_files import zUpObj  # noqa: E402

# Debian 12's Blender 3.4 calls numpy.bool in its glTF importer, which Debian's numpy no longer
# has; the smallest workaround is to give it back before the script runs.
numpyWorkaround = "import numpy; numpy.bool = bool"


def main():
    exporter = sys.argv[1]
    blender = shutil.which("blender")
    if blender is None:
        print("blender not installed, test skipped: CI=true tools/install-deps.sh test installs it")
        return 77
    work = tempfile.mkdtemp(prefix="polyorb-blender-")
    files = []
    # glTF without its wireframe, as docs/export.md says for Blender: its importer puts a LINES
    # primitive into the mesh as loose edges.
    for mesh, name in ((["--level", "8", "--smooth"], "smooth8"), (["--level", "3"], "flat3")):
        for extension in ("glb", "gltf", "obj", "ply"):
            path = os.path.join(work, f"{name}.{extension}")
            wire = ["--no-wire"] if extension in ("glb", "gltf") else []
            # --force: the .gltf and the .obj of one name share one picture, the same atlas.
            subprocess.run([exporter, "--force", *mesh, *wire, "-o", path], check=True,
                           timeout=60)
            files.append(path)
    # The OBJ as it was written before, Z up, must fail the north check.
    zUpObj(os.path.join(work, "smooth8.obj"), os.path.join(work, "zup.obj"))
    files.append("old:" + os.path.join(work, "zup.obj"))
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "blender_scene.py")
    result = subprocess.run([blender, "-b", "--factory-startup", "--python-exit-code", "1",
                             "--python-expr", numpyWorkaround, "--python", script, "--", *files],
                            capture_output=True, text=True, timeout=240)
    lines = result.stdout.splitlines()
    print("\n".join(line for line in lines if line.split(" ", 1)[0] in ("ok", "FAIL", "info")))
    passed = result.returncode == 0 and "blender checks: 0 failed" in lines
    if not passed:
        print(f"blender ended with status {result.returncode}:\n{result.stdout}{result.stderr}")
        print(f"the files are kept in {work}")
        return 1
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
