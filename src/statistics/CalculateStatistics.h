// CalculateStatistics: running statistics of item values the host adds, in sets 1..10.
#pragma once

class CalculateStatistics {
 public:
  CalculateStatistics();
  virtual ~CalculateStatistics();

  void setCalculateStyle(const int& set, bool sample);
  void clearData(const int& set);
  void clearAverageData();
  void addData(const int& set, const int& id, const double& value, const int& judgement);
  bool IsStatistics(int id, int set);
  int getMax(const int& set, const int& id, double& result);
  int getMin(const int& set, const int& id, double& result);
  int getRange(const int& set, const int& id, double& result);
  int getAverage(const int& set, const int& id, double& result);
  int getVariance(const int& set, const int& id, double& result);
  int getStdDiv(const int& set, const int& id, double& result);
  int get3StdDiv(const int& set, const int& id, double& result, bool positive);
  int getNGCount(const int& set, const int& id, double& result);
  int getOKPercent(const int& set, const int& id, double& result);
  int getNonUniformity(const int& set, const int& id, double& result);
};
