#!/usr/bin/perl
# Dumps Palm database files as an independent reader (Palm::PDB) sees them:
# the header, the blocks and every record, one line each, bytes in hex.
# Dates are left out: they change with every write.
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

sub hex_of { return unpack("H*", defined $_[0] ? $_[0] : ""); }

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
    for my $record (@{$pdb->{records}}) {
        my @attributes = grep { /^[A-Z]/ || $_ eq 'archive' } sort keys %{$record->{attributes}};
        printf "record %d category %s [%s] %s\n", $record->{id},
            defined $record->{category} ? $record->{category} : "-",
            join(" ", @attributes), hex_of($record->{data});
    }
}
