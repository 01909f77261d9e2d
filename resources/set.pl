#!/usr/bin/perl
# Corvantis metadata writer: writes one date into a file's metadata.
#
# Arguments: PATH "<none>" [MODE] "YYYY:MM:DD HH:MM:SS"
# MODE names the fields written:
#   (none), original      EXIF DateTimeOriginal
#   digitized             EXIF CreateDate (the digitized date)
#   both                  EXIF DateTimeOriginal and CreateDate
#   contentCreation       QuickTime ContentCreateDate
#   mediaCreate           QuickTime MediaCreateDate
#   QTCreateDate          QuickTime CreateDate
#   QTCreationDate        QuickTime CreationDate
#   QuickTimeBruteForce   every QuickTime creation and modification date of the movie and its tracks
# Exit status 0 when the file was written (or already held the date), 1 when it could not be, 2 for
# arguments it does not accept. Arguments go to the ExifTool library, never to a command line.
use strict;
use warnings;
use FindBin;
use lib $FindBin::RealBin;
use MetadataWriter qw(write_values);

my %FIELDS = (
    ''                  => ['EXIF:DateTimeOriginal'],
    original            => ['EXIF:DateTimeOriginal'],
    digitized           => ['EXIF:CreateDate'],
    both                => ['EXIF:DateTimeOriginal', 'EXIF:CreateDate'],
    contentCreation     => ['QuickTime:ContentCreateDate'],
    mediaCreate         => ['QuickTime:MediaCreateDate'],
    QTCreateDate        => ['QuickTime:CreateDate'],
    QTCreationDate      => ['QuickTime:CreationDate'],
    QuickTimeBruteForce => [
        'QuickTime:CreateDate',      'QuickTime:ModifyDate',
        'QuickTime:TrackCreateDate', 'QuickTime:TrackModifyDate',
        'QuickTime:MediaCreateDate', 'QuickTime:MediaModifyDate',
    ],
);

my ($path, undef, @rest) = @ARGV;
exit 2 unless defined $path && length $path && (@rest == 1 || @rest == 2);
my $date = pop @rest;
my $mode = @rest ? $rest[0] : '';
exit 2 unless exists $FIELDS{$mode} && $date =~ /^\d{4}:\d{2}:\d{2} \d{2}:\d{2}:\d{2}$/;

exit write_values($path, map { [$_, $date] } @{ $FIELDS{$mode} });
