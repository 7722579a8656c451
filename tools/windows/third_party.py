#!/usr/bin/python3
"""The third-party notices and the bill of materials of the Windows program, both made from
tools/windows/components.txt and from each component's own source.

  third_party.py EXE OUT_DIR    writes THIRD-PARTY-NOTICES.txt and brindel-demo-VERSION.spdx.json
                                into OUT_DIR, with the source of each component whose licence
                                asks for it (cairo's, under the MPL) and its changes

Sources come from Debian's archive through apt-get (deb-src entries are needed) and are kept in
$BRINDEL_WINDOWS_CACHE/sources (by default /var/cache/brindel-windows/sources), checked against
the archive's SHA-256 sums each time. The output depends only on the commit, the program and the
sources: the bill of materials' time is SOURCE_DATE_EPOCH, or else the commit's.
"""

import dataclasses
import datetime
import difflib
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
COMPONENTS = os.path.join(HERE, "components.txt")
# The licence whose executable form must come with its source, and whose changes must be told.
SOURCE_SHIPPED_LICENCE = "MPL-1.1"


class Failure(Exception):
    pass


@dataclasses.dataclass(frozen=True)
class Component:
    name: str
    origin: str
    package: str
    version: str
    upstream: str
    licence: str
    homepage: str
    texts: tuple
    links: tuple
    note: str

    @property
    def spdx_id(self):
        return "SPDXRef-" + re.sub(r"[^A-Za-z0-9.-]+", "-", self.name).strip("-")


def read_components(path=COMPONENTS):
    components = []
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("|")
            if len(fields) not in (9, 10):
                raise Failure(f"{path}:{number}: {len(fields)} fields, not 9 or 10")
            fields += [""] * (10 - len(fields))
            name, origin, package, version, upstream, licence, homepage, texts, links, note = fields
            components.append(
                Component(name, origin, package, version, upstream, licence, homepage,
                          tuple(t for t in texts.split(";") if t),
                          tuple(g for g in links.split(";") if g), note))
    return components


@dataclasses.dataclass(frozen=True)
class SourceFile:
    url: str
    name: str
    sha256: str


def upstream_tarball(component):
    """The upstream tarball of a component's Debian source package, as the archive lists it."""
    pinned = f"{component.package}={component.version}"
    listed = subprocess.run(["apt-get", "source", "--print-uris", "-qq", pinned],
                            capture_output=True, text=True)
    if listed.returncode != 0:
        raise Failure(f"apt-get knows no source {pinned} (is a deb-src entry set up?): "
                      + listed.stderr.strip())
    for line in listed.stdout.splitlines():
        url, name, _, checksum = line.split()
        name = urllib.parse.unquote(name)
        # FreeType's extra tarballs (demos, documentation) are not what is built.
        if re.search(r"\.orig\.tar\.[a-z0-9]+$", name) and checksum.startswith("SHA256:"):
            return SourceFile(url.strip("'"), name, checksum[len("SHA256:"):])
    raise Failure(f"the source package {pinned} has no upstream tarball")


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as data:
        for block in iter(lambda: data.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def fetched(component, source, cache):
    """The path of the upstream tarball in the cache, downloaded first where it is missing."""
    path = os.path.join(cache, source.name)
    if os.path.exists(path) and sha256_of(path) == source.sha256:
        return path
    os.makedirs(cache, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=cache) as download:
        got = subprocess.run(["apt-get", "source", "--download-only", "-qq",
                              f"{component.package}={component.version}"],
                             cwd=download, capture_output=True, text=True)
        if got.returncode != 0 and not os.path.exists(os.path.join(download, source.name)):
            raise Failure(f"cannot download {source.name}: {got.stderr.strip()}")
        os.replace(os.path.join(download, source.name), path)
    if sha256_of(path) != source.sha256:
        raise Failure(f"{source.name} does not match the archive's SHA-256")
    return path


def members_of(tarball, wanted):
    """The named files of a tarball (paths below its top folder), as text."""
    found = {}
    with tarfile.open(tarball) as archive:
        for member in archive:
            inside = member.name.split("/", 1)[-1]
            if member.isfile() and inside in wanted:
                found[inside] = archive.extractfile(member).read().decode("utf-8", "replace")
    missing = sorted(set(wanted) - set(found))
    if missing:
        raise Failure(f"{os.path.basename(tarball)} holds no {', '.join(missing)}")
    return found


def cut(text, first, last, where):
    """The lines of text from the one matching first to the next one matching last."""
    lines = text.splitlines()
    start = next((i for i, line in enumerate(lines) if re.search(first, line)), None)
    if start is None:
        raise Failure(f"{where}: no line matches {first!r}")
    end = next((i for i in range(start, len(lines)) if re.search(last, lines[i])), None)
    if end is None:
        raise Failure(f"{where}: no line after {first!r} matches {last!r}")
    return "\n".join(lines[start:end + 1])


def licence_texts(component, tarball, from_source):
    """Each licence text of a component, as (where it comes from, the text), those in its source
    taken from from_source (members_of the tarball)."""
    excerpts = [(text.split("@") + ["", ""])[:3] for text in component.texts]
    texts = []
    for path, first, last in excerpts:
        if os.path.isabs(path):
            with open(path, encoding="utf-8") as installed:
                text = installed.read()
            where = path
        else:
            text = from_source[path]
            where = f"{path} in {os.path.basename(tarball)}"
        if first:
            text = cut(text, first, last, where)
        texts.append((where, text.strip("\n")))
    return texts


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
        found = re.search(r"^project\(brindel VERSION ([0-9.]+)", cmake.read(), re.M)
    if not found:
        raise Failure("no version in CMakeLists.txt")
    return found.group(1)


def build_time():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch:
        epoch = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"],
                               capture_output=True, text=True, check=True).stdout.strip()
    return datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)


# The file of cairo's source that build-deps.sh adds to.
CAIRO_CHANGED = "src/cairo-mutex.c"


def cairo_changes(from_source):
    """What build-deps.sh changes in cairo's source, as a patch and its story, with the date the
    script last changed. The code added is read from build-deps.sh itself, so that the patch
    cannot drift from the build."""
    script_path = os.path.join(HERE, "build-deps.sh")
    with open(script_path, encoding="utf-8") as script:
        build = script.read()
    added = re.search(r'cat >>"\$src/' + re.escape(CAIRO_CHANGED) + r'" <<\'C\'\n(.*?)\nC\n',
                      build, re.S)
    if not added or "_FORTIFY_SOURCE" not in build:
        raise Failure("build-deps.sh no longer changes cairo as the notices tell: update them")
    path, code = CAIRO_CHANGED, added.group(1) + "\n"
    original = from_source[path]
    changed = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%cs", "--", script_path],
                             capture_output=True, text=True).stdout.strip() or "unknown"
    patch = "".join(difflib.unified_diff(original.splitlines(True),
                                         (original + code).splitlines(True),
                                         f"a/{path}", f"b/{path}"))
    story = (f"Changed in building it (tools/windows/build-deps.sh in the Brindel Demo source): "
             f"{path} gains a constructor that initialises cairo's mutexes when the program "
             f"starts, since a static cairo on Windows otherwise initialises them only from "
             f"DllMain, which a static program never runs; and configure loses "
             f"-Wp,-D_FORTIFY_SOURCE=2. The first change is that patch. "
             f"Last changed on {changed}.")
    return patch, story


def wrapped(text, width=80):
    words, lines, line = text.split(), [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = f"{line} {word}" if line else word
    return "\n".join(lines + [line])


def notices(version, components, sources, texts, shipped):
    rule = "=" * 80
    out = [f"Third-party software in Brindel Demo {version} for Windows", rule, "",
           wrapped("brindel-demo.exe is Brindel Demo (Copyright 2026 The Brindel authors, under "
                   "the MIT (Expat) licence in LICENSE.txt beside this file), linked statically "
                   "with the components below. Each is listed with its version, its licence (an "
                   "SPDX expression), where its source came from and the licence texts and notices "
                   f"that source carries. brindel-demo-{version}.spdx.json lists the same "
                   "components with their sources' SHA-256 sums."), ""]
    width = max(len(c.name) for c in components)
    out += [f"  {c.name:<{width}}  {c.upstream:<8}  {c.licence}" for c in components]
    for component in components:
        source = sources[component.name]
        out += ["", rule, f"{component.name} {component.upstream}", rule, "",
                f"Licence: {component.licence}", f"Home page: {component.homepage}",
                wrapped(f"Source: Debian's source package {component.package} "
                        f"{component.version}, upstream tarball {source.url} (SHA-256 "
                        f"{source.sha256})")]
        if component.note:
            out += ["", wrapped(component.note)]
        if component.name in shipped:
            out += ["", wrapped(shipped[component.name])]
        for where, text in texts[component.name]:
            out += ["", f"--- {where} ---", "", text]
    return "\n".join(out) + "\n"


def spdx_expression_refs(expression):
    return sorted(set(re.findall(r"LicenseRef-[A-Za-z0-9.-]+", expression)))


def bill_of_materials(exe, version, components, sources, texts, created):
    exe_sha = sha256_of(exe)
    program = {
        "SPDXID": "SPDXRef-brindel-demo", "name": "brindel-demo", "versionInfo": version,
        "packageFileName": os.path.basename(exe), "primaryPackagePurpose": "APPLICATION",
        "supplier": "Organization: The Brindel authors", "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False, "checksums": [{"algorithm": "SHA256", "checksumValue": exe_sha}],
        "licenseConcluded": "MIT", "licenseDeclared": "MIT",
        "copyrightText": "Copyright 2026 The Brindel authors"}
    packages, relationships, extracted = [program], [
        {"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
         "relatedSpdxElement": program["SPDXID"]}], {}
    for component in components:
        source = sources[component.name]
        packages.append({
            "SPDXID": component.spdx_id, "name": component.name,
            "versionInfo": component.upstream, "packageFileName": source.name,
            "primaryPackagePurpose": "LIBRARY" if component.links else "OTHER",
            "supplier": "NOASSERTION", "downloadLocation": source.url,
            "homepage": component.homepage, "filesAnalyzed": False,
            "sourceInfo": f"Debian source package {component.package} {component.version}",
            "checksums": [{"algorithm": "SHA256", "checksumValue": source.sha256}],
            "licenseConcluded": component.licence, "licenseDeclared": component.licence,
            "copyrightText": "NOASSERTION",
            "externalRefs": [{
                "referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                "referenceLocator": f"pkg:deb/debian/{component.package}@"
                                    f"{urllib.parse.quote(component.version, safe='.+~-')}"
                                    f"?arch=source"}]})
        relationships.append({
            "spdxElementId": program["SPDXID"],
            "relationshipType": "STATIC_LINK" if component.links else "CONTAINS",
            "relatedSpdxElement": component.spdx_id})
        for ref in spdx_expression_refs(component.licence):
            extracted[ref] = {"licenseId": ref, "name": ref[len("LicenseRef-"):],
                              "extractedText": "\n\n".join(t for _, t in texts[component.name])}
    document = {
        "spdxVersion": "SPDX-2.3", "dataLicense": "CC0-1.0", "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"brindel-demo-{version}-windows-x64",
        "documentNamespace": f"https://example.org/spdx/brindel-demo-{version}-windows-x64-"
                             f"{exe_sha}",
        "creationInfo": {"created": created.strftime("%Y-%m-%dT%H:%M:%SZ"),
                         "creators": ["Organization: The Brindel authors",
                                      "Tool: tools/windows/third_party.py"]},
        "packages": packages, "relationships": relationships}
    if extracted:
        document["hasExtractedLicensingInfos"] = [extracted[k] for k in sorted(extracted)]
    return json.dumps(document, indent=2, ensure_ascii=False) + "\n"


def write(path, text):
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    exe, out = argv[1], argv[2]
    if not os.path.isfile(exe):
        raise Failure(f"no program at {exe}")
    cache = os.path.join(os.environ.get("BRINDEL_WINDOWS_CACHE", "/var/cache/brindel-windows"),
                         "sources")
    version = project_version()
    components = read_components()
    sources, texts, shipped = {}, {}, {}
    for component in components:
        source = sources[component.name] = upstream_tarball(component)
        needs_tarball = component.licence == SOURCE_SHIPPED_LICENCE or any(
            not os.path.isabs(t) for t in component.texts)
        tarball = fetched(component, source, cache) if needs_tarball else None
        inside = [t.split("@")[0] for t in component.texts if not os.path.isabs(t)]
        if component.licence == SOURCE_SHIPPED_LICENCE:
            inside.append(CAIRO_CHANGED)
        from_source = members_of(tarball, inside) if inside else {}
        texts[component.name] = licence_texts(component, tarball, from_source)
        if component.licence == SOURCE_SHIPPED_LICENCE:
            patch, story = cairo_changes(from_source)
            base = f"{component.package}-{component.upstream}"
            shutil.copyfile(tarball, os.path.join(out, source.name))
            write(os.path.join(out, f"{base}-changes.patch"), patch)
            shipped[component.name] = (
                f"Used under the Mozilla Public License 1.1, the one of its two licences "
                f"(LGPL-2.1 or MPL-1.1) whose terms a statically linked program can meet. Its "
                f"source, as built, is published with this program's downloads: {source.name} "
                f"(the same file as at the address above) with {base}-changes.patch applied. "
                f"{story}")
    write(os.path.join(out, "THIRD-PARTY-NOTICES.txt"),
          notices(version, components, sources, texts, shipped))
    write(os.path.join(out, f"brindel-demo-{version}.spdx.json"),
          bill_of_materials(exe, version, components, sources, texts, build_time()))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Failure as failure:
        print(f"third_party.py: {failure}", file=sys.stderr)
        sys.exit(1)
