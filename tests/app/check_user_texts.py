#!/usr/bin/python3
"""The words the user reads stand in the texts files only.

Reads every C++ source of the folder given (src/app) except the texts files
(window_texts.h, messages.h, messages.cpp) and lists each string literal that
holds words for the user: a UTF-16 literal (u"...", the form of the
program's texts) with a letter in it, or any literal with a character
outside ASCII. Names of objects, style sheets and formats (plain ASCII
"...") are not words for the user and are not listed. Exits 1 when it lists
one, so that a second language needs only the texts files.
"""
import pathlib
import sys

TEXTS_FILES = {"window_texts.h", "messages.h", "messages.cpp"}


def literals(source):
    """(line, prefix, body) of every string literal outside comments."""
    i, line, n = 0, 1, len(source)
    while i < n:
        c = source[i]
        if c == "\n":
            line += 1
            i += 1
        elif source.startswith("//", i):
            end = source.find("\n", i)
            i = n if end < 0 else end
        elif source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += source.count("\n", i, end)
            i = end
        elif c == "'" and not (i > 0 and source[i - 1].isalnum()):
            # A character literal (a digit separator such as 1'000 is not).
            i += 1
            while i < n and source[i] != "'":
                i += 2 if source[i] == "\\" else 1
            i += 1
        elif c == '"':
            start = i
            prefix = ""
            while start > 0 and (source[start - 1].isalnum() or source[start - 1] == "_"):
                start -= 1
            prefix = source[start:i]
            i += 1
            body = []
            while i < n and source[i] != '"':
                if source[i] == "\\":
                    body.append(source[i:i + 2])
                    i += 2
                else:
                    body.append(source[i])
                    i += 1
            i += 1
            yield line, prefix, "".join(body)
        else:
            i += 1


def for_the_user(prefix, body):
    if any(ord(ch) > 127 for ch in body):
        return True
    if prefix in ("u", "U", "L"):
        # Letters, but not an escape such as \n or \u0161 alone.
        plain = body.replace("\\n", "").replace("\\t", "")
        return any(ch.isalpha() for ch in plain.encode().decode("unicode_escape"))
    return False


def main(folder):
    found = []
    for path in sorted(pathlib.Path(folder).glob("*")):
        if path.suffix not in (".cpp", ".h") or path.name in TEXTS_FILES:
            continue
        for line, prefix, body in literals(path.read_text(encoding="utf-8")):
            if for_the_user(prefix, body):
                found.append(f"{path.name}:{line}: {prefix}\"{body}\"")
    for entry in found:
        print(entry)
    if found:
        print(f"{len(found)} text(s) for the user outside {', '.join(sorted(TEXTS_FILES))}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
