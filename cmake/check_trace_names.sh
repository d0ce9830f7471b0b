#!/usr/bin/env bash
# Checks how the program's units name themselves in the trace and in error reports: each declares
# its name once, as `kTraceSource` on its class (a unit writing under a second name declares that
# beside it), every such name is one the README lists, and no trace point or error report of
# app/ or of the core library (platform/dravik) spells a name out in a literal.
#   check_trace_names.sh <checkout>
set -u
cd "$1" || exit 1
command -v perl >/dev/null || { echo "perl is missing"; exit 1; }
status=0
sources=$(find app platform/dravik -name '*.cpp' -o -name '*.h' | grep -v '/tests/' | sort)

# The names declared, each with where.
declared=$(perl -ne 'print "$1\t$ARGV\n" while /static constexpr const char\* k\w*TraceSource = "([^"]+)"/g' $sources)
[ -n "$declared" ] || { echo "no kTraceSource found under app/ or platform/dravik/"; exit 1; }
while IFS=$'\t' read -r name file; do
  grep -q "\`$name\`" README.md || { echo "$file: trace name \"$name\" is not in README.md's list"; status=1; }
done <<<"$declared"

# A trace point or an error report whose source is a literal or a constant of a file's own.
perl -0777 -ne '
  my $text = $_;
  # Trace(source, line) and TraceStep(source, line): the first argument.
  while ($text =~ /\b(?:Trace|TraceStep)\(\s*("[^"]*"|k\w+)\s*,\s*(?:__LINE__|line|\d+)/g) {
    my ($source, $at) = ($1, $-[0]);
    next if $source =~ /^k\w*TraceSource$/;
    my $line = 1 + (substr($text, 0, $at) =~ tr/\n//);
    print "$ARGV:$line: trace source $source is not a class'"'"'s kTraceSource\n";
  }
  # ErrorMessage(title, text, source, line, ...): the third argument, at the top level of the call.
  while ($text =~ /\bErrorMessage\(/g) {
    my ($start, $depth, $argument, @arguments) = (pos($text), 1, "");
    for (my $i = $start; $i < length($text) && $depth > 0; ++$i) {
      my $c = substr($text, $i, 1);
      if ($c eq "\"") { my $end = index($text, "\"", $i + 1); $argument .= substr($text, $i, $end - $i + 1); $i = $end; next; }
      $depth++ if $c eq "(";
      $depth-- if $c eq ")";
      if ($depth == 0 || ($depth == 1 && $c eq ",")) { push @arguments, $argument; $argument = ""; next; }
      $argument .= $c;
    }
    next if @arguments < 4;
    (my $source = $arguments[2]) =~ s/^\s+|\s+$//g;
    next unless $source =~ /^"/ || ($source =~ /^k\w+$/ && $source !~ /TraceSource$/);
    my $line = 1 + (substr($text, 0, $start) =~ tr/\n//);
    print "$ARGV:$line: error report source $source is not a class'"'"'s kTraceSource\n";
  }
' $sources | grep . && status=1

[ "$status" -eq 0 ] && echo "$(wc -l <<<"$declared") trace names declared, each in README.md"
exit "$status"
