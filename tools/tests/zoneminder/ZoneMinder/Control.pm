# Stand-in for ZoneMinder::Control in the gateway's tests (see Base.pm): the
# base class of the control modules, with the monitor given by the test
# instead of read from ZoneMinder's database.
package ZoneMinder::Control;
use strict;
use warnings;
use ZoneMinder::Logger qw(:all);

sub new {
  my ($class, $monitor) = @_;
  return bless {Monitor => $monitor, state => 'closed'}, $class;
}

sub loadMonitor { }

sub getParam {
  my ($self, $params, $name, $default) = @_;
  return $params->{$name} if defined($params->{$name});
  return $default if defined($default);
  Error("Missing mandatory parameter '$name'");
}

sub printMsg { }
1;
