#!/usr/bin/env bash
# The tree checks of file reads and writes (cmake/check_file_reads.sh, check_file_writes.sh) on
# a small fixture tree: each way of reading (or writing) a file outside the kit fails its check,
# the same call listed with its reason passes, and what touches no file by its name (the kit, a
# Qt resource, a comment, memory) passes unlisted.
#   check_file_calls_test.sh <checkout> reads|writes
set -u
checkout=$(cd "$1" && pwd) || exit 1
which=${2:-reads}
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture/cmake" "$fixture/app/logs" "$fixture/app/logs/tests" "$fixture/engine" "$fixture/platform" \
         "$fixture/gpib_server"
cp "$checkout/cmake/check_file_$which.sh" "$checkout/cmake/call_inventory.sh" \
   "$checkout/cmake/call_inventory_rules.pl" "$fixture/cmake/"
allowed="$fixture/cmake/file_${which}_allowed.txt"
failures=0

# check <what> <expected status> <source line>: the line alone in app/logs/reader.cpp.
check() {
  local what=$1 expected=$2 line=$3
  printf '#include "win/file_kit.h"\nvoid Reader(const std::string& path) {\n    %s\n}\n' "$line" \
    >"$fixture/app/logs/reader.cpp"
  local output status
  output=$(bash "$fixture/cmake/check_file_$which.sh" "$fixture" 2>&1)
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

printf '# none listed\n' >"$allowed"
if [ "$which" = reads ]; then
check "std::ifstream" 1 'std::ifstream in(path, std::ios::binary);'
check "a temporary ifstream" 1 'if (!std::ifstream(path)) return;'
check "std::fstream, which reads by default" 1 'std::fstream in(path);'
check "std::filebuf opened" 1 'std::filebuf buffer; buffer.open(path, std::ios::in);'
check "fopen to read" 1 'FILE* f = std::fopen(path.c_str(), "rb");'
check "fopen of no spelt mode" 1 'FILE* f = fopen(path.c_str(), mode);'
check "popen" 1 'FILE* f = popen(command, "r");'
check "open read-only" 1 'int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);'
check "openat read-write" 1 'int fd = openat(folder, name, O_RDWR);'
check "openat with its flags in a variable" 1 'int fd = openat(folder, name, flags);'
check "open with its flags in a variable" 1 'int fd = open(path, flags);'
check "a file mapped" 1 'void* at = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);'
check "QFile opened for reading" 1 'file.open(QIODevice::ReadOnly);'
check "QFile opened by a mode in a variable" 1 'file.open(mode);'
check "QFileDevice's read mode" 1 'const auto mode = QFileDevice::ReadOnly;'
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
check "memory mapped, no file" 0 'void* at = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);'
check "a function of one argument named open" 0 'if (open(doc)) doc->Close();'
check "a folder opened to be listed" 0 'int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY);'
check "a name judged, not read" 0 'int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);'
check "fopen to write (the writes check's)" 0 'FILE* f = fopen(path.c_str(), "w");'
check "a comment" 0 '// std::ifstream in(path);'
listed_kind=ifstream
listed_line='std::ifstream in(path);'
else
check "std::ofstream" 1 'std::ofstream out(path);'
check "std::filebuf" 1 'std::filebuf buffer; buffer.open(path, std::ios::out);'
check "open to write" 1 'int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);'
check "openat with its flags in a variable" 1 'int fd = openat(folder, name, flags, 0600);'
check "open with its flags in a variable" 1 'int fd = open(path, flags);'
check "a file mapped to be written" 1 'void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);'
check "QFile opened to write" 1 'file.open(QIODevice::WriteOnly);'
check "QFile opened by a mode in a variable" 1 'file.open(mode);'
check "rename" 1 'std::rename(from.c_str(), to.c_str());'

check "the kit's writer" 0 'WriteFileAtomically(path, text);'
check "open read-only (the reads check's)" 0 'int fd = ::open(path.c_str(), O_RDONLY);'
check "a private mapping" 0 'void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);'
check "a buffer in memory opened" 0 'buffer.open(QIODevice::ReadOnly);'
check "a comment" 0 '// std::ofstream out(path);'
listed_kind=ofstream
listed_line='std::ofstream out(path);'
fi

# Listed with its reason, the same call passes; a second one of the kind fails again.
printf 'app/logs/reader.cpp\t%s\t1\tthe reason\n' "$listed_kind" >"$allowed"
check "one listed" 0 "$listed_line"
check "one more than listed" 1 "$listed_line"$'\n    '"$listed_line"
# A listing without its reason is refused.
printf 'app/logs/reader.cpp\t%s\t1\n' "$listed_kind" >"$allowed"
output=$(printf '' >"$fixture/app/logs/reader.cpp"; bash "$fixture/cmake/check_file_$which.sh" "$fixture" 2>&1)
if [ $? -eq 0 ]; then echo "FAIL: a listing without its reason passed"; failures=$((failures + 1)); fi

# Tests are outside the check.
printf '' >"$allowed"
printf '' >"$fixture/app/logs/reader.cpp"
printf 'void T() { std::ifstream in("x"); std::ofstream out("y"); }\n' >"$fixture/app/logs/tests/reader_test.cpp"
bash "$fixture/cmake/check_file_$which.sh" "$fixture" >/dev/null 2>&1 ||
  { echo "FAIL: a test's reader was counted"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "the check of file $which holds on its fixture tree"
exit $((failures > 0))
