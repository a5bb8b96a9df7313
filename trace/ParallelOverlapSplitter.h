// Splits the centre line of two straight strokes drawn side by side along one line. Where they
// overlap, each going on alone past the other's end, they fill one band of ink, and thinning leaves
// a centre line that steps from the one stroke's middle to the band's and on to the other's. Those
// steps are a pixel or two each, within the straightening tolerance: the chord fit takes the three
// stretches for one stroke, and the user gets a single line slanted across both strokes, off each
// by up to half their distance apart.
//
// Along each long straight run of a centre line (segments whose joints lie within the straightening
// tolerance of their chord) the edges of the ink are read across it. The run lies along two such
// strokes where the ink is one stroke's width at its start, another's at its end and wider between,
// and where the one edge runs on in one line from the start to the band's far end while the other
// edge runs on in a parallel line from the band's near end to the run's end. The run is then split
// in two: the first stroke along its own middle from the run's start to where its ink ends, and the
// second along its own middle from where its ink starts to the run's end, each with its own width.
//
// A shorter stroke drawn alongside a longer one, touching or overlapping it, widens the longer
// one's ink over its length and nothing more, and thinning leaves only the longer one's centre
// line: the shorter stroke was lost. Where the ink along a run is as wide at both ends and keeps to
// one middle there, one edge runs on through the band and the other steps out to a parallel line
// over it, the shorter stroke is added beside the run, which is laid on its own middle. So is a
// stroke that runs alongside from one of the run's ends and goes on alone past it, where a junction
// ended the run inside the ink both share.
#pragma once

#include <vector>

class TraceInk;
class TracePolyline;

class ParallelOverlapSplitter {
public:
    explicit ParallelOverlapSplitter(const TraceInk& ink) : ink_(ink) {}

    // Splits the straight runs of the open polylines that lie along two overlapping strokes (one a
    // polyline at most); the polylines made for the second strokes, which the caller takes.
    std::vector<TracePolyline*> Split(const std::vector<TracePolyline*>& polylines) const;

private:
    const TraceInk& ink_;
};
