# Shared by the Corvantis metadata writer scripts "set.pl" and "set_tag.pl".
package MetadataWriter;

use strict;
use warnings;
use Exporter 'import';
use Image::ExifTool;

our @EXPORT_OK = qw(write_values);

# Sets each [tag, value] pair and writes the file in place. Answers the script's exit status: 0 when
# the file was written or already held the values, 1 when it could not be.
sub write_values {
    my ($path, @pairs) = @_;
    my $exifTool = Image::ExifTool->new;
    $exifTool->Options(Charset => 'UTF8');
    for my $pair (@pairs) {
        my ($tag, $value) = @$pair;
        my ($count, $error) = $exifTool->SetNewValue($tag, $value);
        if (!$count) {
            print STDERR "cannot set $tag: ", ($error // 'not writable'), "\n";
            return 1;
        }
    }
    return 0 if $exifTool->WriteInfo($path);
    print STDERR 'cannot write the file: ', ($exifTool->GetValue('Error') // 'unknown error'), "\n";
    return 1;
}

1;
