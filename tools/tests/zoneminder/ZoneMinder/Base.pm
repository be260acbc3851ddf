# Stand-in for ZoneMinder's ZoneMinder::Base in the gateway's tests: the
# version the ONVIF control module puts in its user agent. ZoneMinder's own
# modules around the control module read their configuration from its
# database; these stand-ins let the real ZoneMinder::Control::onvif run
# without it.
package ZoneMinder::Base;
use strict;
use warnings;
use constant ZM_VERSION => 'test';
1;
