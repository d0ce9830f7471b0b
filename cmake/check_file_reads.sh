#!/usr/bin/env bash
# Checks that the program reads files only through the kit's reader (platform/win/file_kit.h:
# FileReader, ReadWholeFile, OpenRegularFile), which opens a regular file alone without waiting,
# reaches it by the walk's rule for links and reads no more than the bound its caller states:
# every call in app/, platform/, engine/ and gpib_server/ that opens or reads a file by its path
# some other way is counted per file and kind, and each count must be the one
# cmake/file_reads_allowed.txt gives with its reason. A new such call fails the check until it
# goes through the kit or is listed with why it may stand (a library that opens the path itself
# and takes no descriptor: the kit judges the path first); one listed that went is noted, so the
# list stays the inventory. Tests (tests/ folders) are outside the check.
#   check_file_reads.sh <checkout>          the check
#   check_file_reads.sh <checkout> --list   every call found, file:line and kind
#
# What counts (comments left out):
#   open openat                 with O_RDONLY or O_RDWR, or with flags that name no access at
#                               all (flags in a variable among them); not O_PATH or O_DIRECTORY
#                               (they read no contents)
#   fopen freopen popen         with a mode that reads ("r", "+") or one not spelt out; popen
#                               whatever its mode (the command it runs reads what it likes)
#   ifstream wifstream basic_ifstream, fstream wfstream basic_fstream (they read by default),
#   filebuf wfilebuf basic_filebuf (a buffer that opens a file by its name)
#   mmap of a descriptor (not MAP_ANONYMOUS): a file's contents mapped outside any bound
#   QIODevice's, QFileDevice's and QFile's ReadOnly and ReadWrite, a Qt device's .open() whose
#   mode is not spelt out (a variable may hold ReadOnly), .readAll(), QTextStream
#   Qt's readers of files by name: QImage QPixmap QBitmap QIcon made from a path (a Qt resource,
#   ":/...", is in the program itself), an image's .load(name), QImageReader QMovie
#   QSvgRenderer, QFontDatabase's addApplicationFont, a process's input from a file, QSettings
#   (made, or pointed at a folder with setPath), and a library loaded by its path (dlopen)
#   sf_open (by name; sf_open_fd takes the kit's descriptor), DBFOpen SHPOpen and their hooked
#   forms
set -u
source "$(dirname "${BASH_SOURCE[0]}")/call_inventory.sh" || exit 1
allowed=cmake/file_reads_allowed.txt
inventory_begin "$1" "$allowed"
mode=${2:-check}
sources=$(inventory_sources)

# The finders, Perl run by inventory_scan over each source.
finders='
  # An argument that names a file: a string (not a Qt resource), or a path, a file or a name.
  my $names_file = sub {
    my ($args) = @_;
    return 0 if $args =~ /^\s*$/;
    # A function of that type declared or defined takes parameters, not a name.
    return 0 if $args =~ /\bconst\b|\w\s*[&*]\s*\w+\s*(?:,|$)/;
    return 0 if $args =~ /^\s*(?:QString(?:::fromUtf8)?\s*\(\s*|QStringLiteral\s*\(\s*)?":\//;
    return 1 if $args =~ /^\s*"/;
    return $args =~ /path|file|name|QString/i;
  };

  while ($text =~ /(?<![\w.>:])(::)?(open|openat)\s*\(/g) {
    my ($global, $kind, $at, $end) = ($1, $2, $-[0], $+[0]);
    next if $posix_declared->($at);
    my $args = $arguments->($end);
    next unless $global || $posix_call->($kind, $args);
    next if $args =~ /\bO_(PATH|DIRECTORY)\b/;
    $add->($at, $kind) if $args =~ /\bO_(RDONLY|RDWR)\b/ || $args !~ /\bO_WRONLY\b/;
  }
  while ($text =~ /(?<![\w.>:])(?:std::|::)?(fopen|freopen)\s*\(/g) {
    my ($kind, $at, $end) = ($1, $-[0], $+[0]);
    my ($modeText) = $arguments->($end) =~ /,\s*"([^"]*)"\s*(?:,|$)/;
    $add->($at, $kind) if !defined $modeText || $modeText =~ /[r+]/;
  }
  while ($text =~ /(?<![\w.>:])(?:::)?(popen)\s*\(/g) { $add->($-[0], $1) }
  while ($text =~ /(?<![\w.>:])(?:::)?(mmap|mmap64)\s*\(/g) {
    my ($kind, $at, $end) = ($1, $-[0], $+[0]);
    $add->($at, $kind) unless $arguments->($end) =~ /\bMAP_ANON(?:YMOUS)?\b/;
  }
  # Not on a preprocessor line (#include <fstream>).
  my $directive = sub { substr($text, 0, $_[0]) =~ /(?:^|\n)[ \t]*#[^\n]*\z/ };
  while ($text =~ /\b(?:std::)?(w?ifstream|basic_ifstream|w?fstream|basic_fstream|w?filebuf|basic_filebuf)\b/g) {
    $add->($-[1], $1) unless $directive->($-[0]);
  }
  while ($text =~ /\b(QIODevice|QIODeviceBase|QFileDevice|QFile)::(?:OpenModeFlag::)?(ReadOnly|ReadWrite)\b/g) { $add->($-[0], "$1::$2") }
  while ($text =~ /(?:\.|->)open\s*\(/g) {
    my ($at, $end) = ($-[0], $+[0]);
    $add->($at, ".open") if $qt_mode_unspelt->($arguments->($end));
  }
  while ($text =~ /(?:\.|->)(readAll)\s*\(/g) { $add->($-[0], ".$1") }
  while ($text =~ /\b(QTextStream|QImageReader|QMovie|QSvgRenderer)\b/g) { $add->($-[1], $1) unless $directive->($-[0]) }
  while ($text =~ /\b(QImage|QPixmap|QBitmap|QIcon)(?:\s*>\s*|\s+\w+\s*)?[({]/g) {
    my ($kind, $at, $end) = ($1, $-[0], $+[0]);
    $add->($at, $kind) if $names_file->($arguments->($end));
  }
  while ($text =~ /(?:\.|->)(load)\s*\(/g) {
    my ($at, $end) = ($-[0], $+[0]);
    $add->($at, ".load") if $names_file->($arguments->($end));
  }
  while ($text =~ /\b(addApplicationFont|setStandardInputFile|QSettings::setPath|dlopen)\s*\(/g) { $add->($-[0], $1) }
  # A settings object reads its file itself (one of its own, or the one setPath names).
  while ($text =~ /\bQSettings(?:\s+\w+)?\s*[({]/g) { $add->($-[0], "QSettings") unless $directive->($-[0]) }
  while ($text =~ /\b(sf_open)\s*\(/g) { $add->($-[0], $1) }
  while ($text =~ /\b(DBFOpen\w*|SHPOpen\w*)\s*\(/g) { $add->($-[0], $1) }
'
found=$(inventory_scan "$finders" $sources)

if [ "$mode" = --list ]; then
  printf '%s\n' "$found" | grep .
  exit 0
fi

inventory_check "$found" "$allowed" "reads outside the kit's reader (FileReader, platform/win/file_kit.h); use it" \
  "read through the kit's reader" file-reading
