// The program's own exception classes; the platform's never cross our interfaces.
#pragma once

#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(QString AMessage) : Message(std::move(AMessage)), FUtf8(Message.toStdString()) {}
  const char* what() const noexcept override { return FUtf8.c_str(); }
  virtual QString ClassName() const { return QStringLiteral("Exception"); }
  QString Message;

 private:
  std::string FUtf8;
};

#define OHM_EXCEPTION_CLASS(Name, Base)                           \
  class Name : public Base {                                      \
   public:                                                        \
    using Base::Base;                                             \
    QString ClassName() const override { return QStringLiteral(#Name); } \
  };

OHM_EXCEPTION_CLASS(EConvertError, Exception)
OHM_EXCEPTION_CLASS(EInOutError, Exception)
OHM_EXCEPTION_CLASS(EMathError, Exception)
OHM_EXCEPTION_CLASS(EInvalidOp, EMathError)
OHM_EXCEPTION_CLASS(EZeroDivide, EMathError)
OHM_EXCEPTION_CLASS(EOverflow, EMathError)

#undef OHM_EXCEPTION_CLASS
