#!/usr/bin/perl
# Dumps resource databases (.prc) as an independent reader (Palm::PDB) sees
# them: the header, then every resource, one line each, bytes in hex.
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

for my $file (@ARGV) {
    my $pdb = Palm::PDB->new;
    # Palm::Raw reads every resource database, whatever its creator and type.
    open(my $in, "<:raw", $file) or die "cannot open $file\n";
    read($in, my $header, 68) == 68 or die "cannot read $file\n";
    close($in);
    my ($type, $creator) = unpack("x60 a4 a4", $header);
    Palm::PDB::RegisterPRCHandlers("Palm::Raw", [$creator, $type]);
    $pdb->Load($file) or die "cannot load $file\n";
    printf "database '%s' type %s creator %s version %d\n", $pdb->{name}, $pdb->{type},
        $pdb->{creator}, $pdb->{version};
    for my $resource (@{$pdb->{resources}}) {
        printf "resource %s %d %s\n", $resource->{type}, $resource->{id},
            unpack("H*", $resource->{data});
    }
}
