#!/usr/bin/env python3
"""Every repository path the documents name exists, so that moving code cannot leave them
behind: the paths in backticks and in the layout trees of README.md and docs/architecture.md,
taken from the repository's root or, as the architecture names them, from toolkit/, and public
headers as they are included (brindel/...); and every source file named alone (a .cpp, .hpp,
.sh, .py or .cmake) is somewhere in the repository. A word with a slash counts as a path where
its first part is a folder or file at the root or in toolkit/ (not a screen reader's id such as
window1/button1).

    docs_paths_test.py ROOT
"""
import os
import re
import subprocess
import sys

DOCUMENTS = ["README.md", "docs/architecture.md"]
SOURCE_FILE = re.compile(r"^[\w.+-]+\.(cpp|hpp|sh|py|cmake)$")
# A path as the documents write one: words, dots and dashes between slashes, perhaps with a
# trailing slash for a folder.
PATH = re.compile(r"^[\w.+-]+(/[\w.+-]+)*/?$")
# What a build or an install makes, or the system has: not the repository's to hold.
NOT_IN_THE_REPOSITORY = ("build", "build-", "usr/", "etc/", "var/", "tmp/", "home/", "proc/")


def named_paths(text):
    """The path-like words of a document: backtick spans, and the first word of each line of
    its fenced blocks (the layout trees)."""
    words = re.findall(r"`([^`\n]+)`", text)
    for block in re.findall(r"```[^\n]*\n(.*?)```", text, re.S):
        words += [line.split()[0] for line in block.splitlines() if line.strip()]
    for word in words:
        word = word.strip().rstrip(".,;:")
        # A file and line (a.cpp:12) names the file.
        word = re.sub(r":\d+(-\d+)?$", "", word)
        if not PATH.match(word) or word.startswith(NOT_IN_THE_REPOSITORY):
            continue
        if "/" in word or SOURCE_FILE.match(word):
            yield word


def bases(root, word):
    """Where a path the documents name may start from."""
    if word.startswith("brindel/"):
        toolkit = os.path.join(root, "toolkit")
        return [os.path.join(toolkit, layer, "include") for layer in os.listdir(toolkit)] + [
            os.path.join(toolkit, "host", "headless", "include")]
    return [root, os.path.join(root, "toolkit")]


def is_path(root, word):
    first = word.split("/")[0]
    return first == "brindel" or any(os.path.exists(os.path.join(base, first))
                                     for base in bases(root, word))


def exists(root, word, tracked_names):
    if "/" not in word:
        return word in tracked_names
    return any(os.path.exists(os.path.join(base, word)) for base in bases(root, word))


def main():
    root = sys.argv[1]
    tracked = subprocess.run(["git", "-C", root, "ls-files"], check=True, capture_output=True,
                             text=True).stdout.split()
    tracked_names = {os.path.basename(path) for path in tracked}
    missing = []
    for document in DOCUMENTS:
        with open(os.path.join(root, document), encoding="utf-8") as f:
            text = f.read()
        for word in sorted(set(named_paths(text))):
            if "/" in word and not is_path(root, word):
                continue
            if not exists(root, word, tracked_names):
                missing.append(f"{document}: {word}")
    for line in missing:
        print(f"FAIL: names a path that does not exist: {line}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
