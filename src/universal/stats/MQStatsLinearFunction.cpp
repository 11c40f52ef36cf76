/*
 * Evaluates a straight line from a stored intercept and slope: alpha 1 and beta 2 give 7 at x = 3.
 */
#include "MQStatsLinearFunction.h"

MQStatsLinearFunction::MQStatsLinearFunction(double alpha, double beta)
    : m_alpha(alpha)
    , m_beta(beta)
{
}

std::shared_ptr<MQStatsLinearFunction> MQStatsLinearFunction::linearFunctionWithAlpha(double alpha, double beta)
{
    return std::make_shared<MQStatsLinearFunction>(alpha, beta);
}

double MQStatsLinearFunction::valueForX(double x)
{
    return m_beta * x + m_alpha;
}
