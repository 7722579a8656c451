#!/usr/bin/python3
"""The Windows program's licences, notices and bill of materials, as tools/windows/package.sh
left them in the build folder.

The bill against the link: every archive member and object the linker took (its map,
brindel-demo.map) must belong to the program itself or to a component of
tools/windows/components.txt that the bill lists, at the version the list gives, and a Debian
package on this machine must hold each toolchain file at that version. So that the check is known
to bite, it is run again with each linked component taken out of the bill, and out of the list,
and must fail each time, naming a library of that component.

The notices: the zip holds them and the licence beside the program; they give every component of
the list with its version and licence; cairo's source is beside them with a patch that applies.

  bill_of_materials_test.py BUILD_DIR ZIP
"""

import collections
import fnmatch
import hashlib
import json
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools", "windows"))
import third_party  # noqa: E402


def linked_inputs(map_path, build_dir):
    """The files the link took code from: archives a member was taken from, and objects."""
    with open(map_path, encoding="utf-8", errors="replace") as lines:
        text = lines.read()
    taken = set()
    members = text.split("Archive member included to satisfy reference by file (symbol)", 1)
    if len(members) != 2:
        raise SystemExit(f"FAIL: {map_path} lists no archive members; is it a GNU ld map?")
    # Each member taken starts a line, as archive(member), its reason indented after it.
    for line in members[1].splitlines():
        if line.startswith(("Discarded input sections", "Memory Configuration")):
            break
        found = re.match(r"^(\S[^(]*)\([^()]*\)", line)
        if found:
            taken.add(found.group(1))
    for found in re.finditer(r"^LOAD (.+)$", text, re.M):
        path = found.group(1)
        # "dll stuff" is ld's name for the import stubs it makes itself.
        if not path.endswith(".a") and path != "dll stuff":
            taken.add(path)
    return sorted({os.path.normpath(os.path.join(build_dir, p)) for p in taken})


def claims(component, path, prefix):
    """Whether a component gives the link this file: a pattern of its own matches it and none of
    its "!" patterns."""
    patterns = [p.replace("PREFIX", prefix) for p in component.links]
    excluded = any(fnmatch.fnmatch(path, p[1:]) for p in patterns if p.startswith("!"))
    return not excluded and any(fnmatch.fnmatch(path, p) for p in patterns
                                if not p.startswith("!"))


def owners(path, build_dir, prefix, components):
    """The components that give the link a file; None for the program's own files."""
    if path.startswith(build_dir + os.sep):
        return None
    return [c for c in components if claims(c, path, prefix)]


def packaged_versions(paths):
    """Each path's Debian package, and that package's version and source package."""
    if not paths:
        return {}
    found = subprocess.run(["dpkg", "-S", *paths], capture_output=True, text=True)
    holder = {}
    for line in found.stdout.splitlines():
        package, path = line.split(": ", 1)
        holder[path] = package.split(",")[0].strip()
    versions = {}
    for package in set(holder.values()):
        shown = subprocess.run(["dpkg-query", "-W", "-f=${Version} ${source:Package} "
                                "${source:Version}", package],
                               capture_output=True, text=True, check=True).stdout.split()
        versions[package] = shown
    return {path: (package, *versions[package]) for path, package in holder.items()}


def problems(inputs, build_dir, prefix, components, bill, packaged):
    """What is wrong between the link and the bill of materials, one line each."""
    listed = {(p["name"], p["versionInfo"]) for p in bill["packages"]}
    linked_ids = {r["relatedSpdxElement"] for r in bill["relationships"]
                  if r["relationshipType"] == "STATIC_LINK"}
    found = []
    for path in inputs:
        claimed = owners(path, build_dir, prefix, components)
        if claimed is None:
            continue
        if len(claimed) != 1:
            found.append(f"{path} is linked but " + (
                "no component of components.txt gives it" if not claimed else
                f"{' and '.join(c.name for c in claimed)} all claim it"))
            continue
        component = claimed[0]
        if (component.name, component.upstream) not in listed:
            found.append(f"{path} is linked but {component.name} {component.upstream} is not in "
                         f"the bill of materials")
        elif component.spdx_id not in linked_ids:
            found.append(f"{path} is linked but the bill does not say the program links "
                         f"{component.name}")
        if not path.startswith(prefix + os.sep):
            package, version, source, source_version = packaged.get(path, ("?", "", "", ""))
            built_from = source == component.package and source_version == component.version
            # Debian's MinGW compilers are versioned after the GCC source they are built from.
            versioned_after = version.startswith(component.version + "+")
            if not (built_from or versioned_after):
                found.append(f"{path} comes from {package} {version} (source {source} "
                             f"{source_version}), not {component.package} {component.version}")
    return found


def without_package(bill, name):
    ids = {p["SPDXID"] for p in bill["packages"] if p["name"] == name}
    return {**bill, "packages": [p for p in bill["packages"] if p["name"] != name],
            "relationships": [r for r in bill["relationships"]
                              if r["relatedSpdxElement"] not in ids]}


def notices_problems(build_dir, zip_path, components, bill):
    """What the zip, the notices and cairo's shipped source lack, one line each."""
    found = []
    with zipfile.ZipFile(zip_path) as archive:
        names = set(archive.namelist())
        for wanted in ("brindel-demo.exe", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
            if wanted not in names:
                found.append(f"{os.path.basename(zip_path)} holds no {wanted}")
        if found:
            return found
        licence = archive.read("LICENSE.txt").decode()
        notices = archive.read("THIRD-PARTY-NOTICES.txt").decode()
    with open(os.path.join(third_party.ROOT, "LICENSE"), encoding="utf-8") as own:
        if licence != own.read():
            found.append("the zip's LICENSE.txt is not the repository's LICENSE")
    for component in components:
        heading = f"\n{component.name} {component.upstream}\n"
        if heading not in notices or f"Licence: {component.licence}\n" not in notices:
            found.append(f"the notices do not give {component.name} {component.upstream} "
                         f"and its licence")
    cairo = next((p for p in bill["packages"] if p["name"] == "cairo"), None)
    if cairo:
        source = os.path.join(build_dir, cairo["packageFileName"])
        patch = os.path.join(build_dir, f"cairo-{cairo['versionInfo']}-changes.patch")
        if not (os.path.exists(source) and os.path.exists(patch)):
            return found + ["cairo's source or its patch is not beside the program"]
        if third_party.sha256_of(source) != cairo["checksums"][0]["checksumValue"]:
            found.append(f"{source} is not the source the bill names")
        with tempfile.TemporaryDirectory() as unpacked:
            with tarfile.open(source) as tarball:
                tarball.extractall(unpacked, members=[
                    m for m in tarball if m.name.endswith("/" + third_party.CAIRO_CHANGED)])
            top = os.path.join(unpacked, os.listdir(unpacked)[0])
            applied = subprocess.run(["patch", "-p1", "--dry-run", "-i", patch], cwd=top,
                                     capture_output=True, text=True)
            if applied.returncode != 0:
                found.append(f"the cairo patch does not apply: {applied.stdout.strip()}")
    return found


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build_dir = os.path.realpath(argv[1])
    sbom = os.path.join(build_dir, f"brindel-demo-{third_party.project_version()}.spdx.json")
    needed = [os.path.join(build_dir, name) for name in (".prefix", "brindel-demo.exe",
                                                        "brindel-demo.map")] + [sbom, argv[2]]
    for path in needed:
        if not os.path.exists(path):
            print(f"FAIL: no {path} (made by tools/windows/package.sh)")
            return 1
    with open(os.path.join(build_dir, ".prefix"), encoding="utf-8") as written:
        prefix = os.path.normpath(written.read().strip())
    with open(sbom, encoding="utf-8") as data:
        bill = json.load(data)
    components = third_party.read_components()
    found = notices_problems(build_dir, argv[2], components, bill)
    if found:
        print("FAIL:\n  " + "\n  ".join(found))
        return 1
    print("the zip holds the program, LICENSE.txt and the notices; the notices give every "
          "component; cairo's source and a patch that applies are beside them")
    inputs = linked_inputs(os.path.join(build_dir, "brindel-demo.map"), build_dir)

    with open(os.path.join(build_dir, "brindel-demo.exe"), "rb") as exe:
        exe_sha = hashlib.sha256(exe.read()).hexdigest()
    described = [p for p in bill["packages"] if p["name"] == "brindel-demo"]
    if bill.get("spdxVersion") != "SPDX-2.3" or not described or \
            described[0]["checksums"][0]["checksumValue"] != exe_sha:
        print("FAIL: the bill of materials is not an SPDX 2.3 document of this brindel-demo.exe")
        return 1
    for package in bill["packages"]:
        for field in ("name", "versionInfo", "downloadLocation", "licenseConcluded", "checksums"):
            if not package.get(field):
                print(f"FAIL: the bill's {package.get('name')} has no {field}")
                return 1

    system_files = [p for p in inputs if not p.startswith((build_dir + os.sep, prefix + os.sep))]
    packaged = packaged_versions(system_files)
    found = problems(inputs, build_dir, prefix, components, bill, packaged)
    if found:
        print("FAIL:\n  " + "\n  ".join(found))
        return 1
    by_component = collections.defaultdict(list)
    for path in inputs:
        for component in owners(path, build_dir, prefix, components) or []:
            by_component[component.name].append(path)
    print(f"{len(inputs)} linked files, {len(by_component)} components, all in the bill: " +
          ", ".join(f"{name} ({len(paths)})" for name, paths in sorted(by_component.items())))

    # The same check with a component missing, from the bill and then from the list.
    for name, paths in sorted(by_component.items()):
        cases = {
            "the bill": (components, without_package(bill, name)),
            "components.txt": ([c for c in components if c.name != name], bill),
        }
        for where, (listed, billed) in cases.items():
            caught = problems(inputs, build_dir, prefix, listed, billed, packaged)
            if not any(path in line for line in caught for path in paths):
                print(f"FAIL: with {name} taken out of {where} the check still passes")
                return 1
    print(f"each of the {len(by_component)} taken out of the bill, or out of components.txt, "
          f"fails the check")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
