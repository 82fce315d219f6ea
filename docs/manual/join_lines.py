"""Joins the lines of the manual's HTML that a break in the middle of a Chinese sentence left.

A browser shows a line break inside a paragraph as a blank, which between two Chinese characters
reads as a stray space. The source keeps short lines; this step takes the break out wherever a
Chinese character (or an inline tag next to one) stands on both sides. Preformatted blocks are
left as they are.

    python3 join_lines.py <in.html> <out.html>
"""

import re
import sys

CJK = "\u3000-\u303f\u4e00-\u9fff\uff00-\uffef\u2014\u2018\u2019\u201c\u201d\u2026"
INLINE = r"(?:strong|em|a|code|span|kbd)"
BREAK = re.compile(rf"([{CJK}]|</{INLINE}>)\n(?=[{CJK}]|<{INLINE}[\s>])")
PRE = re.compile(r"(<pre\b.*?</pre>)", re.S)


def join(html: str) -> str:
    parts = PRE.split(html)
    return "".join(p if p.startswith("<pre") else BREAK.sub(r"\1", p) for p in parts)


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        html = f.read()
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(join(html))
    return 0


if __name__ == "__main__":
    sys.exit(main())
