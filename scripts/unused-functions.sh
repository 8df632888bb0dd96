#!/usr/bin/env bash
# Lists the functions of src/ and tools/ that nothing keeps: builds the whole
# tree (program, tools, tests, benches) unoptimised with one section per
# function, links every program with --gc-sections and a link map, and names
# each function of src/ or tools/ whose section no link kept. What a virtual
# table, a Qt meta-object, a function pointer or a template refers to counts
# as kept; a function that only unused functions call does not.
#
#   scripts/unused-functions.sh              functions that nothing keeps
#   scripts/unused-functions.sh --tests-only functions that only tests keep
#
# Functions defined in headers that no file ever calls are never compiled
# at all; with ctags installed, those whose name appears nowhere else are
# listed too. The fuzz target (built by clang only) is not linked here: what
# fuzz/ calls is to be looked up by hand. The build goes to build-unused (or
# QUORVANE_UNUSED_DIR); -j4 unless QUORVANE_JOBS says otherwise.
#
# Exit status: 0 when nothing is listed, 1 when something is, 2 when the
# build or a look-up fails.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${QUORVANE_UNUSED_DIR:-build-unused}"
jobs="${QUORVANE_JOBS:-4}"
only="^(bundle|bench|tools|tests)/"
if [ "${1:-}" = "--tests-only" ]; then
  only="^(bundle|bench|tools)/"
fi

mkdir -p "$dir"
# Every link writes its map next to what it makes.
cat > "$dir/linkmap.sh" <<'EOF'
#!/usr/bin/env bash
out=""
prev=""
for a in "$@"; do
  [ "$prev" = "-o" ] && out="$a"
  prev="$a"
done
[ -n "$out" ] && exec "$@" -Wl,-Map="$out.map"
exec "$@"
EOF
chmod +x "$dir/linkmap.sh"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=None -DQUORVANE_TESTS=ON \
  "-DCMAKE_CXX_FLAGS=-O0 -ffunction-sections" "-DCMAKE_C_FLAGS=-O0 -ffunction-sections" \
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,--gc-sections" "-DCMAKE_MODULE_LINKER_FLAGS=-Wl,--gc-sections" \
  "-DCMAKE_CXX_LINKER_LAUNCHER=$PWD/$dir/linkmap.sh" "-DCMAKE_C_LINKER_LAUNCHER=$PWD/$dir/linkmap.sh" \
  "${launcher[@]}" >/dev/null || exit 2
cmake --build "$dir" -j"$jobs" >/dev/null 2>&1 || cmake --build "$dir" -j"$jobs" || exit 2

found=$(mktemp)
trap 'rm -f "$found"' EXIT

python3 - "$dir" "$only" > "$found" <<'EOF' || exit 2
import json, os, re, shlex, subprocess, sys

build, only = sys.argv[1], re.compile(sys.argv[2])
source = os.getcwd()

def member(path):
    # "lib.a(File.cpp.o)" names the member; a plain object its file name.
    m = re.search(r'\(([^)]+)\)$', path)
    return m.group(1) if m else os.path.basename(path)

# The function sections that some link kept: by name, and by name and object
# for functions of internal linkage (whose names repeat across files).
kept = set()
for root, _, files in os.walk(build):
    for f in files:
        path = os.path.join(root, f)
        if not f.endswith('.map') or not only.search(os.path.relpath(path, build)):
            continue
        lines = open(path, errors='replace').read().split('\n')
        if 'Linker script and memory map' not in lines:
            continue
        i = lines.index('Linker script and memory map')
        while i < len(lines):
            m = re.match(r'^ (\.text\.\S+)\s*(.*)$', lines[i])
            if m:
                rest = m.group(2).strip()
                if not rest and i + 1 < len(lines):
                    i += 1
                    rest = lines[i].strip()
                parts = rest.split()
                if len(parts) >= 3:
                    kept.add((m.group(1), None))
                    kept.add((m.group(1), member(parts[2])))
            i += 1

# The objects built now from src/ and tools/ (not moc's, not stale ones).
objects = []
for entry in json.load(open(os.path.join(build, 'compile_commands.json'))):
    rel = os.path.relpath(entry['file'], source)
    if not rel.startswith(('src/', 'tools/')):
        continue
    words = shlex.split(entry['command'])
    objects.append(os.path.join(entry['directory'], words[words.index('-o') + 1]))

ours = re.compile(r'^(std::|__gnu_cxx::|Q[A-Za-z0-9_]*[<:]|q[A-Z]|Qt[A-Za-z]*::)')
unused = []
for obj in sorted(set(objects)):
    out = subprocess.run(['readelf', '-S', '-W', obj], capture_output=True, text=True).stdout
    for section in re.findall(r'\] (\.text\.\S+)', out):
        symbol = section[len('.text.'):]
        internal = symbol.startswith('_ZL') or '_GLOBAL__N' in symbol or not symbol.startswith('_Z')
        if (section, os.path.basename(obj) if internal else None) in kept:
            continue
        unused.append((obj, symbol))

names = subprocess.run(['c++filt'], input='\n'.join(s for _, s in unused), capture_output=True,
                       text=True).stdout.split('\n')
for (obj, _), name in zip(unused, names):
    head = name.split('(')[0]
    # Library templates instantiated for our types are not ours to remove.
    if ours.match(head) or re.search(r'\b(std|__gnu_cxx)::', head):
        continue
    print(f"{os.path.relpath(obj, build)}\t{name}")
EOF

# Functions defined in headers whose name appears only once in all code.
if command -v ctags >/dev/null; then
  files=$(git ls-files 'src/*' 'tools/*' 'tests/*' 'bench/*' 'fuzz/*' | grep -E '\.(cpp|h|c)$')
  [ "$only" = "^(bundle|bench|tools)/" ] && files=$(git ls-files 'src/*' 'tools/*' 'bench/*' 'fuzz/*' | grep -E '\.(cpp|h|c)$')
  ctags -R --languages=C++ --langmap=C++:+.h --kinds-C++=f -x src tools 2>/dev/null \
    | awk '$4 ~ /\.h$/ && $1 !~ /^(__anon|~)/ {print $1 "\t" $4 ":" $3}' \
    | while IFS=$'\t' read -r name place; do
        count=$(cat $files | grep -ow -- "$name" | wc -l || true)
        if [ "$count" -le 1 ]; then
          printf '%s\t%s (header, named once)\n' "$place" "$name"
        fi
      done >> "$found"
fi

cat "$found"
if [ -s "$found" ]; then
  exit 1
fi
exit 0
