#pragma once

#include "MQStatsFunction.h"

#include <memory>

// The straight line y = alpha + beta·x: alpha the intercept, beta the slope.
class MQStatsLinearFunction : public MQStatsFunction {
public:
    MQStatsLinearFunction(double alpha, double beta);

    static std::shared_ptr<MQStatsLinearFunction> linearFunctionWithAlpha(double alpha, double beta);

    double alpha() const { return m_alpha; }
    void setAlpha(double alpha) { m_alpha = alpha; }
    double beta() const { return m_beta; }
    void setBeta(double beta) { m_beta = beta; }

    double valueForX(double x) override;

private:
    double m_alpha = 0;
    double m_beta = 0;
};
