#!/usr/bin/perl
# Writes a small Date Book database (DatebookDB, creator 'date') with
# Palm::Datebook, as the handheld's own date book would hold it:
#   make-datebook.pl <file.pdb>
# Events: a timed one with an alarm and a note carrying a planner number, an
# untimed weekly one with exceptions out of order, a monthly one on the last
# Friday with an end date, one with an empty description and a note without
# a number, a deleted one, and a second event carrying the first one's
# number.
use strict;
use warnings;
use Palm::PDB;
use Palm::Datebook;

my $file = shift or die "usage: make-datebook.pl <file.pdb>\n";
my $pdb = Palm::Datebook->new;
$pdb->{appinfo}{categories}[1]{name} = "Work";
$pdb->{appinfo}{categories}[1]{id} = 1;

sub event {
    my (%fields) = @_;
    my $record = $pdb->new_Record;
    delete $record->{alarm};
    $record->{$_} = $fields{$_} for keys %fields;
    $pdb->append_Record($record);
    return $record;
}

event(id => 101, category => 1, year => 2009, month => 3, day => 5,
    start_hour => 9, start_minute => 30, end_hour => 11, end_minute => 0,
    alarm => { advance => 15, unit => 0 },
    description => "Dentist", note => "bring card\nMW4242\n");
event(id => 102, year => 2009, month => 3, day => 2,
    start_hour => 0xff, start_minute => 0xff, end_hour => 0xff, end_minute => 0xff,
    repeat => { type => 2, frequency => 1, repeat_days => [0, 1, 0, 1, 0, 0, 0],
        start_of_week => 1, unknown => 0 },
    exceptions => [[16, 3, 2009], [9, 3, 2009]],
    description => "Swim", note => "MW77\n");
event(id => 103, year => 2009, month => 1, day => 30,
    start_hour => 23, start_minute => 0, end_hour => 1, end_minute => 0,
    repeat => { type => 3, frequency => 1, weeknum => 4, daynum => 5,
        end_year => 2009, end_month => 12, end_day => 31, unknown => 0 },
    description => "Night shift", note => "MW78\n");
event(id => 104, year => 2010, month => 7, day => 4,
    start_hour => 12, start_minute => 0, end_hour => 12, end_minute => 30,
    description => "", note => "no number here");
my $deleted = event(id => 105, year => 2010, month => 7, day => 5,
    start_hour => 8, start_minute => 0, end_hour => 9, end_minute => 0,
    description => "Gone", note => "MW79\n");
$deleted->{attributes}{Delete} = 1;
$deleted->{attributes}{archive} = 1;
event(id => 106, year => 2009, month => 3, day => 6,
    start_hour => 9, start_minute => 30, end_hour => 10, end_minute => 0,
    description => "Dentist again", note => "MW4242\n");

$pdb->Write($file) or die "cannot write $file\n";
