// One junction of Connect line: the polyline ends that the endpoint index gathered at one place,
// and the rules that decide which of them continue each other and are joined.
//
// Centre-line tracing breaks every stroke where strokes meet, so a plus sign comes out as four
// short polylines meeting in one point, and thinning often leaves a short stub (a stem) between two
// junctions. Processing a junction recognises stems, pairs the other ends by how well they continue
// each other, joins the pairs and hands every polyline whose ends are all settled to the result.
// A junction owns its end records; the polylines belong to the endpoint index until handed over.
#pragma once

#include "trace/JunctionEnd.h"
#include "trace/Point3d.h"

#include <cstdint>

class EndpointIndex;
class TracePolyline;
class TraceResult;
struct TeeEnds;

// Two ends that may be joined; a lower score continues better.
struct JunctionPair {
    TracePolyline* a = nullptr;
    TracePolyline* b = nullptr;
    int32_t endA = 0;
    int32_t endB = 0;
    double score = 0.0;
    JunctionPair* next = nullptr;
};

// Pairs in ascending order of score; no two pairs share a polyline.
class JunctionPairList {
public:
    JunctionPairList() = default;
    ~JunctionPairList() { Clear(); }
    JunctionPairList(const JunctionPairList&) = delete;
    JunctionPairList& operator=(const JunctionPairList&) = delete;

    // Takes the pair, behind the pairs of equal score; false (not taken) when a better or equal pair
    // shares a polyline with it.
    bool Insert(JunctionPair* pair);
    void Clear();
    JunctionPair* First() const { return first_; }

private:
    JunctionPair* first_ = nullptr;
};

struct TraceJunction {
    JunctionEnd* firstEnd = nullptr;
    TraceJunction* next = nullptr;
    EndpointIndex* index = nullptr; // custody of the polylines
    double reach = 0.0;             // the widest end segment before the pairs are joined

    // Joins and settles the ends; the number of polylines handed to the result, or -2 out of memory.
    // Afterwards no end record of this junction, nor of a junction across a stem or bridge joined
    // with it, names a polyline that a join consumed, so the index may delete those at once.
    int Process(TraceResult& result);
    // Lets go of every end whose polyline a join consumed.
    void ForgetMergedEnds();
    void AddEnd(JunctionEnd* record);
    // Lets go of every record (each loses its primitive; the index's memory holds them); the
    // polylines' links are not touched.
    void ReleaseEnds();
    int EndCount() const;
    JunctionEnd* FindStem();
    // The end of the bridge that two strokes crossing at a shallow angle leave between two forks,
    // or null.
    JunctionEnd* FindCrossingBridge();
    // 1 a fork, 2 a T whose leg is the stem, 3 one end runs on from the stem.
    int ClassifyAround(JunctionEnd* stem, double& angle1, double& angle2);
    int JoinAroundStem(JunctionEnd* stem, TraceResult& result);
    int JoinAcrossStem(TraceJunction* other, JunctionEnd* stemHere, JunctionEnd* stemThere, TraceResult& result);
    // -2 out of memory, 1 no ends at all, 0 otherwise.
    int BuildPairs(JunctionPairList& pairs);
    int JoinPairs(JunctionPairList& pairs, TraceResult& result);
    int SettleEnds(TraceResult& result, bool keepUnjoined);
    // Carries the stem of a T on to the line of its bar, whose halves the pair joined.
    void CarryStemToBar(const TeeEnds& ends, const JunctionPair* joined);
    void ReleaseEnd(JunctionEnd* record, TraceResult& result, int& counter);
    // The widest end segment of the junction's usable ends: the widest stroke that thinning bends
    // the others into.
    double Reach() const;

private:
    int ProcessEnds(TraceResult& result);
    bool IsSkipped(const JunctionEnd* record) const;
    // Joins the polylines of the two records with force; -2 out of memory, else the count handed.
    // The reach is that of JoinAtEnd.
    int JoinRecords(JunctionEnd* first, JunctionEnd* second, TraceResult& result, double reach);
    // Hands a joined polyline to the result when it has no link left; 1 when it did.
    int HandOverIfFree(TracePolyline* joined, TraceResult& result);
};

// How well two ends continue each other: the angle between their end directions, in [0, pi]; near
// pi means a straight continuation.
double EndAngle(JunctionEnd* a, JunctionEnd* b);
// Of the four pairs of an end here and an end across a stem (a-c, a-d, b-c, b-d), the index of
// the one that continues best; the pair at 3 minus it joins the other two ends.
int StraightestPair(JunctionEnd* const pairs[4][2]);
