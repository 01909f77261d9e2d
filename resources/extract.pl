#!/usr/bin/perl
# Corvantis metadata extraction child.
#
# Reads one file path per line from standard input and answers each with the file's metadata:
#   {extracted-key}:Group:Tag      (a key line; Group is the family-0 group, raw tags end in "#")
#   value                          (one or more value lines)
#   ...
#   {extracted-key}:               (closes the last real pair; the reader drops the pair still open)
#   -<-do-not_use_thisInMetaData-Finished-->   (the end marker, with nothing after it)
#
# Environment:
#   EXIFTOOL_INCLUDE_TAGS        tags to extract, "Tag" or "Group:Tag", separated by ","
#   EXIFTOOL_INCLUDE_RAW_TAGS    tags whose unconverted value is wanted ("Tag#"), separated by ","
#   EXIFTOOL_CHARSET, EXIFTOOL_CHARSET_FILENAME   text and file-name encodings ("utf8")
#   EXIFTOOL_ENABLE_GEOLOCATION  ignored: this ExifTool has no geolocation feature
#
# Besides the requested tags it derives keys ExifTool does not have:
#   Composite:BestImageWidth#, Composite:BestImageHeight#  the image's own pixel size
#   Composite:BestDPI#            horizontal resolution in dots per inch
#   Composite:BestRetinaScale     "@2x"-style scale from the file name, else from a resolution of 144 or 216
#   XML:BWFTrackNames             the broadcast-wave track names, separated by U+001F
#   Totaltracks                   the number of tracks, from TrackTotal where the file names it so
#
# No value can end or forge a reply: the marker is removed from values, and a value line that would
# read as a key line is indented (the reader trims it back).
#
# Speed: the tag lists are matched here in one pass over the tags found, because handing ExifTool a
# long tag list for every file costs several times the reading of a JPEG file itself.
use strict;
use warnings;
use Image::ExifTool;

my $MARKER = '-<-do-not_use_thisInMetaData-Finished-->';
my $KEY_PREFIX = '{extracted-key}:';

binmode STDIN;
binmode STDOUT;
$| = 1;

# lc(tag name) => { plain => 1, raw => 1, groups => { lc(group) => { plain => 1, raw => 1 } } }
my %wanted;
sub want {
    my ($list) = @_;
    foreach my $entry (split /,/, $list // '') {
        $entry =~ s/^\s+|\s+$//g;
        my ($group, $name, $raw) = $entry =~ /^(?:([-\w]+):)?([-\w]+)(#?)$/ or next;
        my $kind = $raw ? 'raw' : 'plain';
        if (defined $group) {
            $wanted{lc $name}{groups}{lc $group}{$kind} = 1;
        } else {
            $wanted{lc $name}{$kind} = 1;
        }
    }
}
want($ENV{EXIFTOOL_INCLUDE_TAGS});
want($ENV{EXIFTOOL_INCLUDE_RAW_TAGS});
my $wants_totaltracks = exists $wanted{totaltracks};

# Tags read only to derive keys (their unconverted values).
my %derive_from = map { lc($_) => 1 } qw(
    ImageWidth ImageHeight ExifImageWidth ExifImageHeight XResolution ResolutionUnit
    PixelsPerUnitX PixelUnits BwfxmlTrackListTrackName TrackTotal TotalTracks
);

sub charset {
    my ($value) = @_;
    return 'UTF8' if !defined $value || $value =~ /^utf-?8$/i;
    return $value;
}

# Formats whose metadata may follow the audio or image data, where a fast scan would miss it.
my %no_fast_scan = map { $_ => 1 } qw(WAV AVI RIF RIFF WEBP GIF DIVX);

my $et = Image::ExifTool->new;
$et->Options(
    Duplicates => 1,
    Charset => charset($ENV{EXIFTOOL_CHARSET}),
    CharsetFileName => charset($ENV{EXIFTOOL_CHARSET_FILENAME}),
    RequestTags => [keys %wanted, keys %derive_from],
);

# ExifTool computes every Composite tag of every module it has loaded for every file, which costs
# about a third of reading a JPEG file. Composite tags that no requested or derived tag needs, directly
# or through another Composite tag, are therefore made to require a tag that never exists. Their
# definitions are kept aside, so that one needed later (by a module loaded later) is restored.
my %parked;
my $composite_count = -1;
sub names_in {
    my ($spec) = @_;
    return () unless defined $spec;
    my @names = ref $spec eq 'HASH' ? values %$spec : ref $spec eq 'ARRAY' ? @$spec : ($spec);
    return map { lc(s/^.*://r =~ s/\s*\(\d+\)$//r) } grep { defined && !ref } @names;
}
sub park_unneeded_composites {
    my $table = Image::ExifTool::GetTagTable('Image::ExifTool::Composite') or return;
    return if scalar(keys %$table) == $composite_count;
    $composite_count = scalar(keys %$table);
    my %entries;
    foreach my $key (keys %$table) {
        my $info = $$table{$key};
        next unless ref $info eq 'HASH' && defined $$info{Name} && !ref $$info{Name};
        $entries{$key} = $parked{$key} // [$$info{Require}, $$info{Desire}, $$info{Inhibit}];
    }
    my %needed = map { $_ => 1 } keys %wanted, keys %derive_from;
    my $grown = 1;
    while ($grown) {
        $grown = 0;
        foreach my $key (keys %entries) {
            next unless $needed{lc $$table{$key}{Name}};
            foreach my $name (map { names_in($_) } @{$entries{$key}}) {
                $grown = 1 unless $needed{$name}++;
            }
        }
    }
    foreach my $key (keys %entries) {
        my $info = $$table{$key};
        if ($needed{lc $$info{Name}}) {
            next unless my $original = delete $parked{$key};
            @$info{qw(Require Desire Inhibit)} = @$original;
            delete $$info{$_} foreach grep { !defined $$info{$_} } qw(Require Desire Inhibit);
        } elsif (!$parked{$key}) {
            $parked{$key} = $entries{$key};
            $$info{Require} = { 0 => 'CorvantisNeverPresentTag' };
            delete $$info{Desire};
            delete $$info{Inhibit};
        }
    }
}

sub first_number {
    my ($value) = @_;
    return undef unless defined $value && !ref $value;
    return $value =~ /^\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)/ ? $1 + 0 : undef;
}

sub clean_value {
    my ($value) = @_;
    return undef unless defined $value;
    if (ref $value eq 'ARRAY') {
        $value = join ', ', grep { defined && !ref } @$value;
    } elsif (ref $value) {
        return undef;    # binary data
    }
    return $value if index($value, '-<-') < 0 && index($value, $KEY_PREFIX) < 0;
    1 while $value =~ s/\Q$MARKER\E//g;
    # The reader breaks lines at LF, VT, FF, CR, NEL and the Unicode line and paragraph separators
    # (NEL also as the lone byte 0x85 when a reply is read as Latin-1).
    $value =~ s/(^|[\x0A-\x0D\x85]|\xE2\x80[\xA8\xA9])(?=\Q$KEY_PREFIX\E)/$1 /g;
    return $value;
}

sub copy_number {
    my ($key) = @_;
    return $key =~ /\((\d+)\)$/ ? $1 : 0;
}

sub dpi_of {
    my ($resolution, $unit_factor) = @_;
    my $number = first_number($resolution);
    return undef unless defined $number && $number > 0 && defined $unit_factor;
    return sprintf('%.0f', $number * $unit_factor);
}

# The derived keys, from the unconverted values of %derive_from filed as "Group:Tag".
sub derived_pairs {
    my ($path, $found) = @_;
    my @pairs;
    my ($width, $height);
    foreach my $group (qw(File PNG QuickTime EXIF)) {
        $width //= first_number($$found{"$group:ImageWidth"});
        $height //= first_number($$found{"$group:ImageHeight"});
    }
    $width //= first_number($$found{'EXIF:ExifImageWidth'});
    $height //= first_number($$found{'EXIF:ExifImageHeight'});
    push @pairs, ['Composite:BestImageWidth#', $width] if defined $width && $width > 0;
    push @pairs, ['Composite:BestImageHeight#', $height] if defined $height && $height > 0;

    # Resolution units: EXIF 2 inches, 3 cm (inches when absent); JFIF 1 inches, 2 cm; PNG 1 metres.
    my %exif_factor = (2 => 1, 3 => 2.54);
    my %jfif_factor = (1 => 1, 2 => 2.54);
    my $dpi = dpi_of($$found{'EXIF:XResolution'}, $exif_factor{first_number($$found{'EXIF:ResolutionUnit'}) // 2});
    $dpi //= dpi_of($$found{'JFIF:XResolution'}, $jfif_factor{first_number($$found{'JFIF:ResolutionUnit'}) // 0});
    $dpi //= dpi_of($$found{'PNG:PixelsPerUnitX'}, (first_number($$found{'PNG:PixelUnits'}) // 0) == 1 ? 0.0254 : undef);
    $dpi //= dpi_of($$found{'Photoshop:XResolution'}, 1);
    push @pairs, ['Composite:BestDPI#', $dpi] if defined $dpi;

    my ($name) = $path =~ m{([^/]*)$};
    $name =~ s/\.[^.]*$//;
    if ($name =~ /\@([1-9])x$/) {
        push @pairs, ['Composite:BestRetinaScale', "\@$1x"];
    } elsif (defined $dpi && ($dpi == 144 || $dpi == 216)) {
        push @pairs, ['Composite:BestRetinaScale', '@' . ($dpi / 72) . 'x'];
    }

    my $names = join "\x1f", @{$$found{'@BwfxmlTrackListTrackName'} // []};
    push @pairs, ['XML:BWFTrackNames', $names] if length $names;
    return @pairs;
}

sub pairs_for {
    my ($path) = @_;
    return () unless -f $path && -r _;
    my $extension = $path =~ /\.([^.\/]*)$/ ? uc $1 : '';
    $et->Options(FastScan => $no_fast_scan{$extension} ? undef : 1);
    eval { park_unneeded_composites(); 1 } or $composite_count = -2;
    $et->ExtractInfo($path) or return ();

    my (@pairs, %written, %found);
    # The highest-priority copy of a tag has no copy number, so it comes first and wins its group.
    my @keys = $et->GetFoundTags;
    my @copies = sort { copy_number($a) <=> copy_number($b) } grep { /\)$/ } @keys;
    foreach my $key ((grep { !/\)$/ } @keys), @copies) {
        my $name = Image::ExifTool::GetTagName($key);
        my $lc_name = lc $name;
        my $wanted = $wanted{$lc_name};
        my $derive = $derive_from{$lc_name};
        next unless $wanted || $derive;
        my $group = $et->GetGroup($key, 0) || 'ExifTool';
        my ($plain, $raw) = $wanted ? ($$wanted{plain}, $$wanted{raw}) : (0, 0);
        if ($wanted && $$wanted{groups}) {
            foreach my $any_group ($et->GetGroup($key)) {
                my $by_group = $$wanted{groups}{lc $any_group} or next;
                $plain ||= $$by_group{plain};
                $raw ||= $$by_group{raw};
            }
        }
        if ($plain && !$written{"$group:$name"}++) {
            my $value = clean_value(scalar $et->GetValue($key));
            push @pairs, ["$group:$name", $value] if defined $value;
        }
        my $raw_value;
        if ($raw || $derive) {
            $raw_value = clean_value(scalar $et->GetValue($key, 'ValueConv'));
        }
        if ($raw && !$written{"$group:$name#"}++) {
            push @pairs, ["$group:$name#", $raw_value] if defined $raw_value;
        }
        if ($derive && defined $raw_value) {
            $found{"$group:$name"} //= $raw_value;
            $found{$lc_name} //= $raw_value;
            $found{"group of $lc_name"} //= $group;
            push @{$found{"\@$name"}}, $raw_value;
        }
    }
    if ($wants_totaltracks && !grep { $$_[0] =~ /:Totaltracks$/i } @pairs) {
        my $from = defined $found{tracktotal} ? 'tracktotal' : 'totaltracks';
        my $total = $found{$from};
        push @pairs, [$found{"group of $from"} . ':Totaltracks', $total] if defined $total && length $total;
    }
    push @pairs, derived_pairs($path, \%found);
    return @pairs;
}

sub answer {
    my ($path) = @_;
    my @pairs = eval { pairs_for($path) };
    if ($@) {
        my $problem = $@ =~ s/\s+$//r;
        print STDERR "extract.pl: $problem\n";
    }
    my $reply = '';
    foreach my $pair (@pairs) {
        my ($key, $value) = @$pair;
        $reply .= "$KEY_PREFIX$key\n$value\n";
    }
    return $reply . "$KEY_PREFIX\n$MARKER";
}

while (defined(my $line = <STDIN>)) {
    chomp $line;
    print STDOUT answer($line);
}
