#!/usr/bin/perl
# Corvantis metadata writer: writes tag values into a file's metadata.
#
# Arguments: PATH "<none>" KEY BASE64VALUE [KEY BASE64VALUE ...]
# KEY is an ExifTool tag name, optionally with its group ("Title", "XMP:Title"): letters, digits, ":",
# "_" and "-", not starting with "-". BASE64VALUE is the value's UTF-8 bytes in standard Base64.
# Exit status 0 when the file was written (or already held the values), 1 when it could not be, 2 for
# arguments it does not accept. Keys and values go to the ExifTool library, never to a command line.
use strict;
use warnings;
use FindBin;
use lib $FindBin::RealBin;
use MetadataWriter qw(write_values);
use MIME::Base64 qw(decode_base64);

my ($path, undef, @pairs) = @ARGV;
exit 2 unless defined $path && length $path && @pairs && @pairs % 2 == 0;

my @values;
while (my ($key, $encoded) = splice @pairs, 0, 2) {
    exit 2 unless $key =~ /^[A-Za-z0-9:_][A-Za-z0-9:_-]*$/ && $encoded =~ m{^[A-Za-z0-9+/]*={0,2}$};
    push @values, [$key, decode_base64($encoded)];
}
exit write_values($path, @values);
