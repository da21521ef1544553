#pragma once

// The wire types that the headers of net/ name, without the weight of the generated code.

namespace google::protobuf {
class Message;
}

namespace nexo::qz::common {
class AuthInfo;
class AuthTokens;
class PageReq;
class Preferences;
class ReportEvent;
class SignInfo;
class TokenInfo;
class UserInfo;
class UserSettingInfo;
enum CommerceActionReportType : int;
enum CommercePosID : int;
enum ConsumeScene : int;
enum EnquityType : int;
enum FeedbackType : int;
enum GoodsType : int;
enum PayType : int;
enum RedDotPos : int;
enum ReportScene : int;
}

namespace nexo::qz::e_proxy {
class GetDecryInfoReq;
class GetModelResourceConfigReq;
class RefreshTokenRsp;
class UploadDataReq;
}

namespace nexo::qz::e_connect_server {
class Reply;
class Request;
}
