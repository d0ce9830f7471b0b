# The inventory the tree checks of file calls share (check_file_writes.sh, check_file_reads.sh):
# the sources they read, the scan that finds calls in them, and the comparison of what was found
# with the list of calls allowed, each with its reason. Sourced, from the checkout's root.

# Moves to the checkout `checkout` and sees that Perl and the list `allowed` are there; ends the
# check when not.
inventory_begin() {
  local checkout=$1 allowed=$2
  cd "$checkout" || exit 1
  command -v perl >/dev/null || { echo "perl is missing"; exit 1; }
  [ -f "$allowed" ] || { echo "$allowed is missing"; exit 1; }
}

# The program's sources: app/, platform/, engine/ and gpib_server/, tests left out.
inventory_sources() {
  find app platform engine gpib_server \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) 2>/dev/null |
    grep -v '/tests/' | sort
}

# Runs the Perl `finders` over each source with comments gone (their lines stay, so line numbers
# hold; strings stay, as modes live in them). The finders see $text, $arguments->(offset of the
# character after "(") for a call's arguments, $add->(offset, kind) for each call found, and
# the shared rules of call_inventory_rules.pl; prints file:line<TAB>kind for each.
inventory_scan() {
  # The rules both checks share (call_inventory_rules.pl) come first, so the finders may use them.
  local finders
  finders="$(cat "$(dirname "${BASH_SOURCE[0]}")/call_inventory_rules.pl")
$1"
  shift
  perl -0777 -ne '
    my $text = $_;
    $text =~ s{("(?:\\.|[^"\\\n])*")|//[^\n]*|/\*.*?\*/}{ defined $1 ? $1 : ($& =~ s/[^\n]//gr) }gse;
    my @found;
    my $line_of = sub { 1 + (substr($text, 0, $_[0]) =~ tr/\n//) };
    # The arguments of the call whose "(" (or "{") ends at `$at`, up to its closing one.
    my $arguments = sub {
      my ($at) = @_;
      my ($depth, $i) = (1, $at);
      for (; $i < length($text) && $depth > 0; ++$i) {
        my $c = substr($text, $i, 1);
        if ($c eq "\"") { my $end = $i + 1; $end++ while $end < length($text) && (substr($text, $end, 1) ne "\"" || substr($text, $end - 1, 1) eq "\\"); $i = $end; next; }
        $depth++ if $c eq "(" || $c eq "{";
        $depth-- if $c eq ")" || $c eq "}";
      }
      return substr($text, $at, $i - $at - 1);
    };
    my $add = sub { push @found, [$line_of->($_[0]), $_[1]] };
    '"$finders"'
    print "$ARGV:$_->[0]\t$_->[1]\n" for sort { $a->[0] <=> $b->[0] } @found;
  ' "$@"
}

# Compares `found` (inventory_scan's lines) with the list in `allowed`, counted per file and
# kind: a call not listed, or more of a kind than listed, fails with `outside` or `over` as
# advice; one listed that went is noted, so the list stays the inventory. `noun` names the
# calls in the closing count. Returns the status.
inventory_check() {
  local found=$1 allowed=$2 outside=$3 over=$4 noun=$5
  local status=0 counted listed bad
  counted=$(printf '%s\n' "$found" | grep . | sed 's/:[0-9]*\t/\t/' | sort | uniq -c | awk '{print $2 "\t" $3 "\t" $1}')
  listed=$(grep -v '^\s*#' "$allowed" | grep . | awk -F'\t' '{print $1 "\t" $2 "\t" $3}' | sort)
  bad=$(grep -v '^\s*#' "$allowed" | grep . | awk -F'\t' 'NF < 4 || $4 == "" || $3 !~ /^[0-9]+$/')
  [ -z "$bad" ] || { echo "$allowed: each line is file<TAB>kind<TAB>count<TAB>reason:"; echo "$bad"; status=1; }
  while IFS=$'\t' read -r file kind count; do
    [ -n "$file" ] || continue
    want=$(printf '%s\n' "$listed" | awk -F'\t' -v f="$file" -v k="$kind" '$1 == f && $2 == k {print $3}')
    if [ -z "$want" ]; then
      printf '%s\n' "$found" | awk -F'\t' -v f="$file" -v k="$kind" '{split($1, a, ":")} a[1] == f && $2 == k' |
        while IFS=$'\t' read -r where what; do
          echo "$where: $what $outside, or list it in $allowed with why"
        done
      status=1
    elif [ "$count" -gt "$want" ]; then
      echo "$file: $count $kind call(s), $allowed lists $want: $over, or bring the list up to date"
      printf '%s\n' "$found" | awk -F'\t' -v f="$file" -v k="$kind" '{split($1, a, ":")} a[1] == f && $2 == k {print "  " $1}'
      status=1
    fi
  done <<<"$counted"
  # Fewer than listed is no fault (a call went through the kit), but the list is told.
  while IFS=$'\t' read -r file kind count; do
    [ -n "$file" ] || continue
    printf '%s\n' "$counted" | awk -F'\t' -v f="$file" -v k="$kind" '$1 == f && $2 == k {found = 1} END {exit !found}' ||
      echo "note: $allowed lists $file $kind, which is no longer found: take it out"
  done <<<"$listed"
  [ "$status" -eq 0 ] && echo "$(printf '%s\n' "$found" | grep -c .) $noun calls, each in $allowed with its reason"
  return "$status"
}
