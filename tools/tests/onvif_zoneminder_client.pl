#!/usr/bin/perl
# Drives the ONVIF gateway with ZoneMinder's ONVIF control module
# (ZoneMinder::Control::onvif, Debian package zoneminder), run directly,
# without ZoneMinder's web stack or database (the modules around it are the
# stand-ins in zoneminder/):
#   onvif_zoneminder_client.pl CONTROL_ADDRESS PROFILE AUTO_STOP_US ACTION...
# CONTROL_ADDRESS is what a user enters in ZoneMinder's Control tab
# (user:password@host:port; the path defaults to /onvif/PTZ); each ACTION is
# one of the module's commands (moveConRight, zoomConTele, moveStop,
# presetHome, irisAbsOpen, ...), given step 1 and preset 1. Prints one line
# for each: "ACTION ok", or "ACTION failed: " and the module's errors (its
# commands' results do not tell: a move with no auto stop returns false).
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/zoneminder";
use ZoneMinder::Control::onvif;

my ($address, $profile, $autoStop, @actions) = @ARGV;
die "usage: onvif_zoneminder_client.pl CONTROL_ADDRESS PROFILE AUTO_STOP_US ACTION...\n"
  unless @actions;
my $control = ZoneMinder::Control::onvif->new(
  {ControlAddress => $address, ControlDevice => $profile, AutoStopTimeout => $autoStop});
$control->open();
$| = 1;
for my $action (@actions) {
  my $before = @ZoneMinder::Logger::errors;
  $control->$action({step => 1, preset => 1});
  my @errors = @ZoneMinder::Logger::errors[$before .. $#ZoneMinder::Logger::errors];
  print "$action ", (@errors ? 'failed: ' . join(' ', @errors) : 'ok'), "\n";
}
