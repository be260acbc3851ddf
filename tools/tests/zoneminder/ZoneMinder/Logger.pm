# Stand-in for ZoneMinder::Logger in the gateway's tests (see Base.pm): the
# control module's messages go to standard error, each on a line of its own
# with its level, and its errors are kept (@ZoneMinder::Logger::errors).
package ZoneMinder::Logger;
use strict;
use warnings;
use Exporter 'import';
use ZoneMinder::Base; # as the real logger, it brings ZM_VERSION before the module needs it
our @EXPORT_OK = qw(Debug Info Warning Error Fatal);
our %EXPORT_TAGS = (all => \@EXPORT_OK);

our @errors;

sub say_line { my ($level, $text) = @_; $text =~ s/\s+/ /g; print STDERR "$level: $text\n"; return $text; }
sub Debug { }
sub Info { say_line('info', @_) }
sub Warning { say_line('warning', @_) }
sub Error { push @errors, say_line('error', @_) }
sub Fatal { say_line('fatal', @_); exit 1 }
1;
