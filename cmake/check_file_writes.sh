#!/usr/bin/env bash
# Checks that the program writes, makes, moves and removes files only through its safe writers
# (platform/win/file_kit.h and the walk of platform/win/path_walk.h): every call in app/,
# platform/, engine/ and gpib_server/ that opens a file for writing or makes, moves, removes or
# changes a file or folder by its path is counted per file and kind, and each count must be the
# one cmake/file_writes_allowed.txt gives with its reason. A new such call fails the check until
# it goes through the writers or is listed with why it may stand; one listed that went is noted,
# so the list stays the inventory. Tests (tests/ folders) are outside the check.
#   check_file_writes.sh <checkout>          the check
#   check_file_writes.sh <checkout> --list   every call found, file:line and kind
#
# What counts (comments left out):
#   open openat creat           with a write, create, truncate or append flag, or with flags that
#                               do not say O_RDONLY (flags in a variable among them)
#   fopen freopen               with a mode that writes ("w", "a", "+") or one not spelt out
#   mkdir mkdirat mkfifo mknod mkstemp mkostemp mkdtemp tmpfile rename renameat renameat2 link
#   linkat symlink symlinkat unlink unlinkat rmdir chmod fchmod fchmodat chown lchown fchownat
#   truncate utime utimensat, and remove(path) of one argument  (not as members: x.remove() is
#   another); a mode changed outside the kit goes around the one rule of who may write
#   std::filesystem's copy, copy_file, copy_symlink, create_directory(ies), create_hard_link,
#   create_symlink, create_directory_symlink, permissions, rename, remove, remove_all, resize_file
#   ofstream fstream filebuf, QSaveFile QTemporaryFile QTemporaryDir QLockFile QSettings,
#   QIODevice's, QFileDevice's and QFile's WriteOnly ReadWrite Append Truncate NewOnly, a Qt
#   device's .open() whose mode is not spelt out, a file's contents mapped to be written (mmap
#   with PROT_WRITE and MAP_SHARED), QFile::remove rename copy link setPermissions
#   resize, .mkdir .mkpath .rmdir .rmpath .removeRecursively .setPermissions .save, a process's
#   output to a file, sf_open for writing, DBFCreate SHPCreate, DBFOpen other than "rb", and a
#   socket bound to a path
#   Qt's own writers of files: QPrinter's setOutputFileName (the print engine opens the name),
#   QPdfWriter QImageWriter QTextDocumentWriter QPictureIO, QFile's and QSaveFile's write modes
#   (QFile::WriteOnly, ...), besides QSettings (a path of its own, or QSettings::setPath) and
#   QImage's or QPixmap's .save(name) above
set -u
source "$(dirname "${BASH_SOURCE[0]}")/call_inventory.sh" || exit 1
allowed=cmake/file_writes_allowed.txt
inventory_begin "$1" "$allowed"
mode=${2:-check}
sources=$(inventory_sources)

# The finders, Perl run by inventory_scan over each source.
finders='
  my $top_level_commas = sub {
    my ($args) = @_;
    $args =~ s/"(?:\\.|[^"\\])*"//g;
    1 while $args =~ s/\([^()]*\)//g;
    return ($args =~ tr/,//);
  };

  while ($text =~ /(?<![\w.>:])(::)?(open|openat|creat)\s*\(/g) {
    my ($global, $kind, $at, $end) = ($1, $2, $-[0], $+[0]);
    next if $posix_declared->($at);
    my $args = $arguments->($end);
    my $writes = $args =~ /\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b/;
    my $reads = $args =~ /\bO_RDONLY\b/;
    my $posix = $global || $posix_call->($kind, $args);
    $add->($at, $kind) if $kind eq "creat" || $writes || ($posix && !$reads);
  }
  while ($text =~ /(?<![\w.>:])(?:::)?(mmap|mmap64)\s*\(/g) {
    my ($kind, $at, $end) = ($1, $-[0], $+[0]);
    my $args = $arguments->($end);
    $add->($at, $kind) if $args =~ /\bPROT_WRITE\b/ && $args =~ /\bMAP_SHARED\b/ && $args !~ /\bMAP_ANON(?:YMOUS)?\b/;
  }
  while ($text =~ /(?:\.|->)open\s*\(/g) {
    my ($at, $end) = ($-[0], $+[0]);
    $add->($at, ".open") if $qt_mode_unspelt->($arguments->($end));
  }
  while ($text =~ /(?<![\w.>:])(?:std::|::)?(fopen|freopen)\s*\(/g) {
    my ($kind, $at, $end) = ($1, $-[0], $+[0]);
    my $args = $arguments->($end);
    my ($modeText) = $args =~ /,\s*"([^"]*)"\s*(?:,|$)/;
    $add->($at, $kind) if !defined $modeText || $modeText =~ /[wa+]/;
  }
  while ($text =~ /(?<![\w.>:])(?:std::|::)?(mkdir|mkdirat|mkfifo|mknod|mkstemp|mkostemp|mkdtemp|tmpfile|rename|renameat|renameat2|link|linkat|symlink|symlinkat|unlink|unlinkat|rmdir|chmod|fchmod|fchmodat|chown|lchown|fchownat|truncate|utime|utimensat)\s*\(/g) {
    my ($kind, $at, $end) = ($1, $-[0], $+[0]);
    # A declaration or a definition of a function of that name is no call.
    next if substr($text, 0, $at) =~ /\b(?:int|bool|void|static|WORD|auto)\s*\z/;
    $add->($at, $kind);
  }
  while ($text =~ /(?<![\w.>:])(?:std::|::)?remove\s*\(/g) {
    my ($at, $end) = ($-[0], $+[0]);
    $add->($at, "remove") if $top_level_commas->($arguments->($end)) == 0;
  }
  while ($text =~ /\b(?:filesystem|fs)::(copy|copy_file|copy_symlink|create_directory|create_directories|create_hard_link|create_symlink|create_directory_symlink|permissions|rename|remove|remove_all|resize_file)\s*\(/g) {
    $add->($-[0], "filesystem::$1");
  }
  while ($text =~ /^(?!\s*#).*?\b(?:std::)?(w?ofstream|w?fstream|basic_ofstream|basic_fstream|w?filebuf|basic_filebuf|QSaveFile|QTemporaryFile|QTemporaryDir|QLockFile|QSettings)\b/mg) {
    $add->($-[1], $1);
  }
  while ($text =~ /\b(QIODevice|QIODeviceBase|QFileDevice|QFile|QSaveFile)::(?:OpenModeFlag::)?(WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b/g) { $add->($-[0], "$1::$2") }
  while ($text =~ /\b(setOutputFileName)\s*\(/g) { $add->($-[0], $1) }
  while ($text =~ /^(?!\s*#).*?\b(QPdfWriter|QImageWriter|QTextDocumentWriter|QPictureIO)\b/mg) { $add->($-[1], $1) }
  while ($text =~ /\bQFile::(remove|rename|copy|link|setPermissions|resize)\s*\(/g) { $add->($-[0], "QFile::$1") }
  while ($text =~ /(?:\.|->)(mkdir|mkpath|rmdir|rmpath|removeRecursively|setPermissions|save)\s*\(/g) {
    my ($kind, $at, $end) = ($1, $-[0], $+[0]);
    # A painter'"'"'s save() keeps its state, and takes nothing.
    $add->($at, ".$kind") unless $kind eq "save" && $arguments->($end) =~ /^\s*$/;
  }
  while ($text =~ /\b(setStandardOutputFile|setStandardErrorFile)\s*\(/g) { $add->($-[0], $1) }
  while ($text =~ /\bsf_open\s*\(/g) {
    my ($at, $end) = ($-[0], $+[0]);
    $add->($at, "sf_open") if $arguments->($end) !~ /\bSFM_READ\b/;
  }
  while ($text =~ /\b(DBFCreate\w*|SHPCreate\w*)\s*\(/g) { $add->($-[0], $1) }
  while ($text =~ /\b(DBFOpen\w*|SHPOpen\w*)\s*\(/g) {
    my ($kind, $at, $end) = ($1, $-[0], $+[0]);
    my $args = $arguments->($end);
    $add->($at, $kind) unless $args =~ /^[^,]*,\s*"rb"\s*[,)]?/ && $args !~ /\?/;
  }
  while ($text =~ /(?<![\w.>:])(?:::)?bind\s*\(/g) {
    my ($at, $end) = ($-[0], $+[0]);
    $add->($at, "bind") if $arguments->($end) =~ /sockaddr/;
  }
'
found=$(inventory_scan "$finders" $sources)

if [ "$mode" = --list ]; then
  printf '%s\n' "$found" | grep .
  exit 0
fi

inventory_check "$found" "$allowed" "writes outside the safe writers (platform/win/file_kit.h); use them" \
  "use the safe writers" file-writing
