// Texture2D<float4> g_tex0 : register(t0);
// SamplerState linearClamp : register(s0);
// float4 main(float4 Pos : SV_POSITION, float4 Color : COLOR0, float2 Tex : TEXCOORD0) : SV_TARGET0 {
//     return lerp(Color, g_tex0.Sample(linearClamp, Tex), 0.5);
// }
ps_5_0
.input SV_POSITION 0 v0 xyzw float position
.input COLOR 0 v1 xyzw float none
.input TEXCOORD 0 v2 xy float none
.output SV_TARGET 0 o0 xyzw float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.binding linearClamp sampler s0
.binding g_tex0 texture t0
.stat
dcl_globalFlags refactoringAllowed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_input_ps linear v1.xyzw
dcl_input_ps linear v2.xy
dcl_output o0.xyzw
dcl_temps 1
sample_indexable(texture2d)(float,float,float,float) r0.xyzw, v2.xyxx, t0.xyzw, s0
add r0.xyzw, r0.xyzw, -v1.xyzw
mad o0.xyzw, r0.xyzw, l(0.5, 0.5, 0.5, 0.5), v1.xyzw
ret
