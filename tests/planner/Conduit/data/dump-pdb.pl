#!/usr/bin/perl
# Dumps Palm database files as an independent reader (Palm::PDB) sees them:
# the header, the blocks and every record, one line each, bytes in hex.
# Dates are left out: they change with every write.
# With --events, each record of a Date Book or Calendar database is also
# read as an event (Palm::Datebook) and printed in full on a line of its own.
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;
require Palm::Datebook; # no import: its handler must not replace Palm::Raw

sub hex_of { return unpack("H*", defined $_[0] ? $_[0] : ""); }

sub text_of { return defined $_[0] ? "\"$_[0]\"" : "-"; }

sub time_of {
    my ($hour, $minute) = @_;
    return "--:--" if $hour == 0xff && $minute == 0xff;
    return sprintf("%02d:%02d", $hour, $minute);
}

sub event_line {
    my ($pdb, $record) = @_;
    my $event = Palm::Datebook::ParseRecord($pdb, %$record);
    my $line = sprintf("event %d %04d-%02d-%02d %s-%s", $record->{id}, $event->{year},
        $event->{month}, $event->{day}, time_of($event->{start_hour}, $event->{start_minute}),
        time_of($event->{end_hour}, $event->{end_minute}));
    $line .= defined $event->{alarm}
        ? " alarm $event->{alarm}{advance}/$event->{alarm}{unit}" : " alarm -";
    if (my $repeat = $event->{repeat}) {
        my $end = defined $repeat->{end_year}
            ? sprintf("%04d-%02d-%02d", $repeat->{end_year}, $repeat->{end_month},
                $repeat->{end_day})
            : "-";
        $line .= " repeat type $repeat->{type} every $repeat->{frequency} until $end";
        if ($repeat->{type} == 2) {
            my @days = grep { $repeat->{repeat_days}[$_] } 0 .. 6;
            $line .= " days [@days] week from $repeat->{start_of_week}";
        } elsif ($repeat->{type} == 3) {
            $line .= " week $repeat->{weeknum} day $repeat->{daynum}";
        }
    } else {
        $line .= " repeat -";
    }
    my @exceptions = map { sprintf("%04d-%02d-%02d", $_->[2], $_->[1], $_->[0]) }
        @{$event->{exceptions} || []};
    $line .= " exceptions [@exceptions]";
    $line .= " description " . text_of($event->{description});
    $line .= " note " . text_of($event->{note});
    $line .= " location " . text_of($event->{location});
    $line .= " other " . hex_of($event->{other_data});
    $line =~ s/\n/\\n/g;
    return "$line\n";
}

my $events = 0;
if (@ARGV && $ARGV[0] eq "--events") {
    $events = 1;
    shift @ARGV;
}
for my $file (@ARGV) {
    my $pdb = Palm::PDB->new;
    $pdb->Load($file) or die "cannot load $file\n";
    my @flags = grep { /^[A-Z]/ && $pdb->{attributes}{$_} } sort keys %{$pdb->{attributes}};
    printf "database '%s' type %s creator %s version %d modnum %d seed %d flags [%s]\n",
        $pdb->{name}, $pdb->{type}, $pdb->{creator}, $pdb->{version}, $pdb->{modnum},
        $pdb->{uniqueIDseed}, join(" ", @flags);
    my $appinfo = ref $pdb->{appinfo} eq 'HASH' ? $pdb->{appinfo}{raw} : $pdb->{appinfo};
    printf "appinfo %s\n", hex_of($appinfo);
    my $sort = ref $pdb->{sort} eq 'HASH' ? $pdb->{sort}{raw} : $pdb->{sort};
    printf "sortinfo %s\n", hex_of($sort);
    my $datebook = $pdb->{type} eq "DATA" && ($pdb->{creator} eq "date" || $pdb->{creator} eq "PDat");
    for my $record (@{$pdb->{records}}) {
        my @attributes = grep { /^[A-Z]/ || $_ eq 'archive' } sort keys %{$record->{attributes}};
        printf "record %d category %s [%s] %s\n", $record->{id},
            defined $record->{category} ? $record->{category} : "-",
            join(" ", @attributes), hex_of($record->{data});
        print event_line($pdb, $record) if $events && $datebook && length($record->{data} // "");
    }
}
