#!/usr/bin/env bash
# The tree check of file reads (cmake/check_file_reads.sh) on a small fixture tree: each way of
# reading a file outside the kit fails it, the same call listed with its reason passes, and what
# reads no file by its name (the kit, a Qt resource, a comment, memory) passes unlisted.
#   check_file_reads_test.sh <checkout>
set -u
checkout=$(cd "$1" && pwd) || exit 1
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture/cmake" "$fixture/app/logs" "$fixture/app/logs/tests" "$fixture/engine" "$fixture/platform" \
         "$fixture/gpib_server"
cp "$checkout/cmake/check_file_reads.sh" "$checkout/cmake/call_inventory.sh" "$fixture/cmake/"
failures=0

# check <what> <expected status> <source line>: the line alone in app/logs/reader.cpp.
check() {
  local what=$1 expected=$2 line=$3
  printf '#include "win/file_kit.h"\nvoid Reader(const std::string& path) {\n    %s\n}\n' "$line" \
    >"$fixture/app/logs/reader.cpp"
  local output status
  output=$(bash "$fixture/cmake/check_file_reads.sh" "$fixture" 2>&1)
  status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "FAIL: $what: status $status, expected $expected"
    echo "  $line"
    echo "$output" | sed 's/^/  | /'
    failures=$((failures + 1))
  elif [ "$expected" -ne 0 ] && ! grep -q "app/logs/reader.cpp:3" <<<"$output"; then
    echo "FAIL: $what: the reader's file and line are not named"
    echo "$output" | sed 's/^/  | /'
    failures=$((failures + 1))
  fi
}

printf '# none listed\n' >"$fixture/cmake/file_reads_allowed.txt"
check "std::ifstream" 1 'std::ifstream in(path, std::ios::binary);'
check "a temporary ifstream" 1 'if (!std::ifstream(path)) return;'
check "fopen to read" 1 'FILE* f = std::fopen(path.c_str(), "rb");'
check "fopen of no spelt mode" 1 'FILE* f = fopen(path.c_str(), mode);'
check "open read-only" 1 'int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);'
check "openat read-write" 1 'int fd = openat(folder, name, O_RDWR);'
check "QFile opened for reading" 1 'file.open(QIODevice::ReadOnly);'
check "readAll" 1 'QByteArray bytes = file.readAll();'
check "QTextStream" 1 'QTextStream in(&file);'
check "a picture by its name" 1 'QPixmap picture(QString::fromStdString(path));'
check "an image loaded by name" 1 'image.load(QString::fromStdString(path));'
check "an icon from a file" 1 'button->setIcon(QIcon("/usr/share/icons/x.png"));'
check "sf_open" 1 'SNDFILE* s = sf_open(path.c_str(), SFM_READ, &info);'
check "DBFOpen" 1 'DBFHandle h = DBFOpen(path.c_str(), "rb");'
check "QSettings of a file" 1 'QSettings settings(path, QSettings::IniFormat);'

check "the kit's reader" 0 'FileReader in; in.Open(path, 1 << 20);'
check "the kit's whole-file reader" 0 'std::string text; ReadWholeFile(path, text, 4096);'
check "a Qt resource" 0 'QPixmap picture(":/icons/radio.png");'
check "a picture drawn in memory" 0 'QPixmap picture(16, 16);'
check "an atomic's load" 0 'int value = counter.load();'
check "a folder opened to be listed" 0 'int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY);'
check "a name judged, not read" 0 'int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);'
check "fopen to write (the writes check's)" 0 'FILE* f = fopen(path.c_str(), "w");'
check "a comment" 0 '// std::ifstream in(path);'

# Listed with its reason, the same call passes; a second one of the kind fails again.
printf 'app/logs/reader.cpp\tifstream\t1\tthe reason\n' >"$fixture/cmake/file_reads_allowed.txt"
check "an ifstream listed" 0 'std::ifstream in(path);'
check "one ifstream more than listed" 1 'std::ifstream in(path); std::ifstream again(path);'
# A listing without its reason is refused.
printf 'app/logs/reader.cpp\tifstream\t1\n' >"$fixture/cmake/file_reads_allowed.txt"
output=$(printf '' >"$fixture/app/logs/reader.cpp"; bash "$fixture/cmake/check_file_reads.sh" "$fixture" 2>&1)
if [ $? -eq 0 ]; then echo "FAIL: a listing without its reason passed"; failures=$((failures + 1)); fi

# Tests are outside the check.
printf '' >"$fixture/cmake/file_reads_allowed.txt"
printf '' >"$fixture/app/logs/reader.cpp"
printf 'void T() { std::ifstream in("x"); }\n' >"$fixture/app/logs/tests/reader_test.cpp"
bash "$fixture/cmake/check_file_reads.sh" "$fixture" >/dev/null 2>&1 ||
  { echo "FAIL: a test's reader was counted"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "the check of file reads holds on its fixture tree"
exit $((failures > 0))
