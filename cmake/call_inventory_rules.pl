  # Rules both file-call checks share (cmake/call_inventory.sh puts them before the finders, where
  # $text and $arguments are known).

  # Whether an open() or openat() met unqualified (never a member's: obj.open() is not met) is
  # the system's: openat always is; open is with flags of the system's or a path given as text,
  # or with more than one argument (its flags in a variable).
  my $posix_call = sub {
    my ($kind, $args) = @_;
    return 1 if $kind eq "openat" || $args =~ /\bO_[A-Z]+\b|\.c_str\(\)/;
    my $bare = $args;
    $bare =~ s/"(?:\\.|[^"\\])*"//g;
    1 while $bare =~ s/\([^()]*\)//g;
    return $bare =~ /,/;
  };
  # Whether the name at `offset` is a function's declaration or definition, not a call.
  my $posix_declared = sub { substr($text, 0, $_[0]) =~ /\b(?:int|bool|void|static|WORD|auto)\s*\z/ };
  # Whether a device's .open() leaves its mode unspelt: one argument naming none of Qt's mode
  # flags, which a variable may then hold.
  my $qt_mode_unspelt = sub {
    my ($args) = @_;
    return 0 if $args =~ /^\s*$/ || $args =~ /,/;
    return $args !~ /\b(?:QIODevice|QIODeviceBase|QFileDevice|QFile|QSaveFile|QBuffer)::(?:OpenModeFlag::)?[A-Z]\w*\b/;
  };
