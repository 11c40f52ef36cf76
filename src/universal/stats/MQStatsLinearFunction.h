#pragma once

#include <memory>

// The straight line y = alpha + beta·x.
class MQStatsLinearFunction {
public:
    MQStatsLinearFunction(double alpha, double beta);

    static std::shared_ptr<MQStatsLinearFunction> linearFunctionWithAlpha(double alpha, double beta);

    double alpha() const { return m_alpha; }
    double beta() const { return m_beta; }
    double valueForX(double x) const;

private:
    double m_alpha = 0;
    double m_beta = 0;
};
