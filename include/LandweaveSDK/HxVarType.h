#pragma once

/// The kind of a block variable, of the output port that publishes it and of a scheduler relation.
enum HxVarType : int
{
    /// Recomputed in the transitory phase of every calculation from the inputs of the same moment.
    Transitory = 0,
    /// Carried from one calculation to the next and updated in the accumulating phase.
    Accumulating = 1,
    /// Read from the project file; changed by the user, by a scenario or by its time line.
    Parameter = 2,
    /// Transitory without a value of the previous calculation: its lagged value cannot be used.
    StatelessTransitory = 3
};
