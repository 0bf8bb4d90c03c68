#!/usr/bin/env python3
"""Makes the install benchmark's plug-in package: a zip of about SIZE MB with ENTRIES entries.

A third of the files are Ruby source (it deflates well), the rest binary resources that do not
compress, sized so that the archive comes out at the asked size. The loader sits at the top; the
layout places the other files: "spread" over 80 folders of 16 to 34 files below the plug-in's
folder, "flat" all in the plug-in's folder itself. With --renamed every file but the loader has
another name (the same folders, sizes and bytes): the next version of a plug-in whose file names
all changed. The same arguments give the same bytes.

    python3 bench/install_package.py OUT.rbz [--entries 2000] [--megabytes 20] [--layout spread|flat] [--renamed]
"""
import argparse
import random
import zipfile

ROOT = "vorlin_yun_quillo_toolbar"


def ruby_source(rng, index):
    lines = [f"# {ROOT} module {index}", "module VorlinQuillo", f"  module Part{index}"]
    for n in range(rng.randint(60, 160)):
        name = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz_") for _ in range(rng.randint(6, 16)))
        offset = rng.randint(0, 999)
        lines.append(f"    def self.{name}_{n}(model, entities) = entities.grep(Sketchup::Face).size + {offset}")
    lines += ["  end", "end", ""]
    return "\n".join(lines).encode("utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--entries", type=int, default=2000)
    parser.add_argument("--megabytes", type=float, default=20)
    parser.add_argument("--layout", choices=("spread", "flat"), default="spread")
    parser.add_argument("--renamed", action="store_true")
    args = parser.parse_args()
    rng = random.Random(20261218)
    target = int(args.megabytes * 1024 * 1024)

    stamp = (2023, 5, 6, 7, 8, 10)

    def add(z, name, data):
        z.writestr(zipfile.ZipInfo(name, date_time=stamp), data, compress_type=zipfile.ZIP_DEFLATED)

    with open(args.out, "wb") as f, zipfile.ZipFile(f, "w") as z:
        add(z, f"{ROOT}.rb", f"require '{ROOT}/core/loader'\n")
        files = args.entries - 1
        sources = range(0, files, 3)
        binaries = [i for i in range(files) if i % 3]
        flat = args.layout == "flat"
        mark = "_r" if args.renamed else ""

        def place(kind, i):
            return f"{ROOT}/" if flat else f"{ROOT}/{kind}/part{i % 40:02d}/"

        for i in sources:
            add(z, f"{place('core', i)}module_{i:04d}{mark}.rb", ruby_source(rng, i))
        # The binaries share out what is left of the size; each entry also costs its local header
        # (about 90 bytes) and its central-directory record (about 100).
        for n, i in enumerate(binaries):
            left = len(binaries) - n
            budget = target - f.tell() - 100 * args.entries - 90 * left
            add(z, f"{place('resources', i)}image_{i:04d}{mark}.bin", rng.randbytes(max(512, budget // left)))
    names = "renamed" if args.renamed else "first names"
    print(f"{args.out}: {args.entries} entries ({args.layout}, {names}), {_size(args.out)} bytes")


def _size(path):
    with open(path, "rb") as f:
        return f.seek(0, 2)


if __name__ == "__main__":
    main()
