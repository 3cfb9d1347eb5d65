#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The include check on small trees: each include form the compilers accept, each way of
hiding one, and the faults that are not about includes."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_includes  # noqa: E402

README = """# x

## Code layout

| Folder | What it holds |
|---|---|
| `src/base/` | helpers |
| `src/platform/` | the system |
| `src/ui/` | widgets |

## Next
"""

# A tree that passes: ui/ includes base/, main.cpp anything.
BASE = {
    "src/base/text.h": "#pragma once\n#include <string>\n",
    "src/ui/box.h": '#pragma once\n#include "base/text.h"\n',
    "src/main.cpp": '#include "ui/box.h"\n',
}


def check(files):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        (root / "README.md").write_text(README)
        for name, content in {**BASE, **files}.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(content)
        faults, _ = check_includes.check(root)
        return faults


UPWARD = "base/ is below ui/"


class IncludeCheckTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("the base tree", {}, None),
            ("quoted, from src/", {"src/base/a.h": '#include "ui/box.h"\n'}, UPWARD),
            ("angle brackets", {"src/base/a.h": "#include <ui/box.h>\n"}, UPWARD),
            ("relative to the file", {"src/base/a.h": '#include "../ui/box.h"\n'}, UPWARD),
            ("through a folder", {"src/base/a.h": '#include "base/../ui/box.h"\n'}, UPWARD),
            ("no blank, odd spacing", {"src/base/a.h": '  #  include"ui/box.h"  \n'}, UPWARD),
            ("include_next", {"src/base/a.cpp": "#include_next <ui/box.h>\n"}, UPWARD),
            ("import", {"src/base/a.cpp": '#import "ui/box.h"\n'}, UPWARD),
            ("continued line", {"src/base/a.h": '#include \\\n  "ui/box.h"\n'}, UPWARD),
            ("after a comment", {"src/base/a.h": '/* x\n */ #include "ui/box.h"\n'}, UPWARD),
            ("comment inside", {"src/base/a.h": '# /* c */ include "ui/box.h"\n'}, UPWARD),
            ("named by a macro", {"src/base/a.h": "#define H <ui/box.h>\n#include H\n"},
             "named by a macro"),
            ("outside src/",
             {"tools/sim.h": "", "src/base/a.cpp": '#include "../../tools/sim.h"\n'},
             "outside src/"),
            ("a quoted name found nowhere", {"src/ui/a.cpp": '#include "nothere.h"\n'},
             "names no file of src/"),
            ("a file of no layer", {"src/config.h": "", "src/ui/a.cpp": '#include "config.h"\n'},
             "belongs to no layer"),
            ("a folder not in the README", {"src/extra/a.h": ""}, "src/extra/: not in the README"),
            ("a cycle of bare names",
             {"src/ui/a.h": '#include "b.h"\n', "src/ui/b.h": '#include "a.h"\n'},
             "include cycle: ui/a.h -> ui/b.h -> ui/a.h"),
            ("a file including itself through ..",
             {"src/base/c.h": '#include "../base/c.h"\n'}, "include cycle: base/c.h -> base/c.h"),
            ("a system call's header outside platform/",
             {"src/base/a.cpp": "#include <sys/stat.h>\n"}, "through platform/ only"),
            ("<poll.h> outside platform/", {"src/ui/a.cpp": "#include <poll.h>\n"},
             "through platform/ only"),
            # Not includes against the rules: nothing to report.
            ("a system call's header in platform/",
             {"src/platform/a.cpp": "#include <sys/stat.h>\n#include <unistd.h>\n"}, None),
            ("a library header", {"src/base/a.h": "#include <string>\n#include <cstdio>\n"},
             None),
            ("<> naming no file of src/", {"src/base/a.h": "#include <ui/none.h>\n"}, None),
            ("a bare name of its own folder", {"src/ui/a.cpp": '#include "box.h"\n'}, None),
            ("a line comment", {"src/base/a.h": '// #include "ui/box.h"\n'}, None),
            ("a continued line comment",
             {"src/base/a.h": '// see \\\n#include "ui/box.h"\n'}, None),
            ("a block comment", {"src/base/a.h": '/*\n#include "ui/box.h"\n*/\n'}, None),
            ("a raw string",
             {"src/base/a.cpp": 'auto s = R"(\n#include "ui/box.h"\n)";\n'}, None),
            ("a string", {"src/base/a.cpp": 'auto s = "#include \\"ui/box.h\\"";\n'}, None),
        ]
        for what, files, expected in cases:
            with self.subTest(what):
                faults = check(files)
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertTrue(any(expected in f for f in faults), faults)

    def test_fault_names_the_file_and_line(self):
        faults = check({"src/base/a.h": '#pragma once\n\n#include <ui/box.h>\n'})
        self.assertEqual(
            faults, ["src/base/a.h:3: #include <ui/box.h>: " + UPWARD + " in the layer order"])


if __name__ == "__main__":
    unittest.main()
