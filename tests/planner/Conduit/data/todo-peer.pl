#!/usr/bin/perl
# The To Do List side of the handheld, through Palm::ToDo as an independent
# reader and writer:
#   todo-peer.pl write FILE   writes the fixture To Do database the tests load
#   todo-peer.pl dump FILE    prints its categories and items, one line each
use strict;
use warnings;
use Palm::PDB;
use Palm::ToDo;

my ($mode, $file) = @ARGV;
die "usage: todo-peer.pl write|dump FILE\n" unless defined $file;

sub item {
    my ($pdb, %fields) = @_;
    my $record = $pdb->new_Record;
    $record->{$_} = $fields{$_} for keys %fields;
    $pdb->append_Record($record);
}

if ($mode eq 'write') {
    my $pdb = Palm::ToDo->new;
    $pdb->{appinfo}{dirty_appinfo} = 0;
    $pdb->{appinfo}{sort_order} = 0;
    my @categories = @{$pdb->{appinfo}{categories}};
    @categories[1, 2, 3] = (
        {name => "Business", id => 1, renamed => 0},
        {name => "Personal", id => 2, renamed => 0},
        {name => "Errands", id => 17, renamed => 1});
    $pdb->{appinfo}{categories} = \@categories;
    $pdb->{appinfo}{lastUniqueID} = 17;
    item($pdb, id => 0x101, category => 1, description => "Buy milk", note => "MW42\n",
        due_year => 2024, due_month => 3, due_day => 5, priority => 2);
    item($pdb, id => 0x102, category => 0, description => "Plain item", note => "no tag here");
    item($pdb, id => 0x103, category => 2, description => "Call Bob",
        note => "Bring notes\nMW43\n", completed => 1, priority => 5,
        attributes => {private => 1});
    item($pdb, id => 0x104, category => 3, description => "Tagged zero", note => "MW0\n");
    $pdb->Write($file);
    exit 0;
}

die "unknown mode $mode\n" unless $mode eq 'dump';
my $pdb = Palm::PDB->new;
$pdb->Load($file) or die "cannot load $file\n";
for my $category (@{$pdb->{appinfo}{categories}}) {
    next unless defined $category->{name} && $category->{name} ne '';
    printf "category %d '%s' renamed %d\n", $category->{id}, $category->{name},
        $category->{renamed} ? 1 : 0;
}
for my $record (@{$pdb->{records}}) {
    my $attributes = $record->{attributes};
    my @flags = grep { $attributes->{$_} } qw(expunged dirty private archive);
    my $due = defined $record->{due_day}
        ? sprintf("%04d-%02d-%02d", $record->{due_year}, $record->{due_month}, $record->{due_day})
        : "none";
    my $note = defined $record->{note} ? $record->{note} : "";
    $note =~ s/\n/\\n/g;
    # A delete-marked entry has no category: its low bits say archived.
    my $category = defined $record->{category} ? $record->{category} : "-";
    printf "item %06x category %s [%s] due %s priority %d%s '%s' note '%s'\n", $record->{id},
        $category, join(" ", @flags), $due, $record->{priority},
        $record->{completed} ? " done" : "", $record->{description}, $note;
}
