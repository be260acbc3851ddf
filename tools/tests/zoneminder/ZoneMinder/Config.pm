# Stand-in for ZoneMinder::Config in the gateway's tests (see Base.pm): the
# ONVIF control module imports it but reads none of its settings.
package ZoneMinder::Config;
use strict;
use warnings;
use Exporter 'import';
our %EXPORT_TAGS = (all => []);
our @EXPORT_OK = ();
1;
