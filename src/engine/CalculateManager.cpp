// Engine placeholder: settings, data and items arrive with the engine.
#include "engine/CalculateManager.h"

#include "platform/HostFolder.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

CalculateManager::CalculateManager() : CalculateManager(tintrate::platform::hostExecutableFolder()) {}

CalculateManager::CalculateManager(const std::string& folder) : m_folder(folder) {
  m_catalogue.buildObserverList();
  m_catalogue.buildIlluminantList();
  tintrate::readCustomisation(m_folder + tintrate::kCustomisationFileName, m_customisation);
  m_catalogue.buildColorSpaceList();
  m_routine = std::make_unique<CalculateRoutine>();
  m_weights = std::make_unique<tintrate::WeightManager>(m_folder);
  clearTargetData();
  clearSampleData();
}

CalculateManager::~CalculateManager() = default;

bool CalculateManager::calculateItem(int isTarget, int record, int id, double* value) {
  return true;
}
void CalculateManager::updateColorSpaceList(enumBANK bank, int count) {
}
void CalculateManager::setUserWhitePoint(const double* xyz) {
}
void CalculateManager::setBrightnessUnit(int unit) {
}
void CalculateManager::setDeltaE94(const float& kL, const float& kC, const float& kH) {
}
void CalculateManager::setDeltaE94(const float& kL0, const float& kC0, const float& kH0, const float& kL1, const float& kC1, const float& kH1) {
}
void CalculateManager::setDeltaE00(const float& kL, const float& kC, const float& kH) {
}
void CalculateManager::setDeltaE00(const float& kL0, const float& kC0, const float& kH0, const float& kL1, const float& kC1, const float& kH1) {
}
void CalculateManager::setCmc(const float& l, const float& c, float unused) {
}
void CalculateManager::setCmc(const float& l0, const float& c0, const float& l1, const float& c1) {
}
void CalculateManager::getDeltaE94(float& kL, float& kC, float& kH) {
}
void CalculateManager::getDeltaE00(float& kL, float& kC, float& kH) {
}
void CalculateManager::getCmc(float& l, float& c, float& third) {
}
void CalculateManager::setGanzParameters(const double* record0, const double* record1, bool forSample) {
}
void CalculateManager::setHazeConstant(const double* first, const double* second, unsigned int count) {
}
void CalculateManager::set555Param(const double& p1, const double& p2, const double& p3) {
}
void CalculateManager::set555Param(const double& p1, const double& p2, const double& p3, const double& q1, const double& q2, const double& q3) {
}
void CalculateManager::setObserverAndIlluminant(ItemIterator* observers, ItemIterator* illuminants) {
}
void CalculateManager::setObsIll(const int& observer, const int& illuminant) {
}
void CalculateManager::setUserIlluminant(int slot, const std::string& name, const double* spd) {
  m_weights->setUserIlluminant(slot, name, spd);
}
double* CalculateManager::getUserIlluminant(int slot, std::string& name) {
  return m_weights->getUserIlluminant(slot, name);
}
void CalculateManager::clearTargetData() {
}
void CalculateManager::addTargetData(int record, int kind, int pitch, int start, int end, int tag, const std::vector<double>& values) {
}
void CalculateManager::addTargetData(int record, int condition, int observer, int illuminant, int tag, const std::vector<double>& xyz) {
}
void CalculateManager::clearSampleData() {
}
void CalculateManager::addSampleData(int record, int kind, int pitch, int start, int end, int tag, const std::vector<double>& values) {
}
void CalculateManager::addSampleData(int record, int condition, int observer, int illuminant, int tag, const std::vector<double>& xyz) {
}
bool CalculateManager::convertYxyToXYZ(double* yxy, double* xyz, const int& condition, int observer, const int& illuminant) {
  return false;
}
bool CalculateManager::convertLabToXYZ(double* lab, double* xyz, const int& condition, int observer, const int& illuminant) {
  return false;
}
bool CalculateManager::convertLChToXYZ(double* lch, double* xyz, const int& condition, int observer, const int& illuminant) {
  return false;
}
bool CalculateManager::convertHLabToXYZ(double* hlab, double* xyz, const int& condition, int observer, const int& illuminant) {
  return false;
}
bool CalculateManager::convertYuvToXYZ(double* yuv, double* xyz, const int& condition, int observer, const int& illuminant) {
  return false;
}
bool CalculateManager::convertYxyToXYZ(double* yxy, double* xyz) {
  return false;
}
bool CalculateManager::convertLabToXYZ(double* lab, double* xyz) {
  return false;
}
bool CalculateManager::convertHLabToXYZ(double* hlab, double* xyz) {
  return false;
}
bool CalculateManager::convertYuvToXYZ(double* yuv, double* xyz) {
  return false;
}
void CalculateManager::setDataForCalculate(double* xyz) {
}
bool CalculateManager::setDataForCalculate(std::vector<double>& data, const int& pitch, const int& start, const int& end, int kind) {
  return false;
}
bool CalculateManager::getCalculateData(std::vector<double>& out) {
  out.assign(15, 0.0);
  return true;
}
const std::vector<ItemMap>& CalculateManager::getObserverList() const {
  return m_catalogue.observerList();
}
const std::vector<ItemMap>& CalculateManager::getIlluminantList() const {
  return m_catalogue.illuminantList();
}
const std::vector<ItemMap>& CalculateManager::getColorSpaceList() const {
  return m_catalogue.colorSpaceList();
}
std::string CalculateManager::getColorSpaceShortName(int code) const {
  return m_catalogue.getColorSpaceShortName(code);
}
bool CalculateManager::isEntryColorSpace(int id) const {
  return m_catalogue.isEntryColorSpace(id);
}
bool CalculateManager::isAvailableColorSpace(int id) const {
  return m_catalogue.isAvailableColorSpace(id);
}
bool CalculateManager::isAvailableIlluminant(int id) const {
  return m_catalogue.isAvailableIlluminant(id);
}
int CalculateManager::getSignificantFigure(int id) const {
  return m_catalogue.getSignificantFigure(id);
}
