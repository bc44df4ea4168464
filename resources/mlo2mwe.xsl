<?xml version="1.0" encoding="UTF-8"?>
<!--
  A MyLifeOrganized XML export as a Merrow exchange file: the task tree's
  nodes become tasks, nested as in the source, below the invisible root
  node (the outer node without a caption); the places list becomes places.
  Importance and effort count 0 to 200 with 100 as normal; a lead time is
  a number of days, else the time from an earlier start to the due date.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns="http://www.vantrell.com/ns/merrow-exchange/1"
    xmlns:xcal="urn:ietf:params:xml:ns:xcal"
    xmlns:date="http://exslt.org/dates-and-times"
    exclude-result-prefixes="date">

  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>

  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>
  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>

  <xsl:template match="/">
    <xsl:if test="not(MyLifeOrganized-xml)">
      <xsl:message terminate="yes">not a MyLifeOrganized export</xsl:message>
    </xsl:if>
    <xsl:variable name="places" select="MyLifeOrganized-xml/PlacesList/TaskPlace"/>
    <merrow-exchange>
      <outline>
        <xsl:for-each select="MyLifeOrganized-xml/TaskTree/TaskNode">
          <xsl:choose>
            <xsl:when test="string(@Caption) = ''">
              <xsl:apply-templates select="TaskNode"/>
            </xsl:when>
            <xsl:otherwise>
              <xsl:apply-templates select="."/>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:for-each>
      </outline>
      <xsl:if test="$places">
        <places>
          <xsl:apply-templates select="$places"/>
        </places>
      </xsl:if>
    </merrow-exchange>
  </xsl:template>

  <xsl:template match="TaskNode">
    <xsl:variable name="importance" select="number(Importance)"/>
    <xsl:variable name="effort" select="number(Effort)"/>
    <task>
      <xsl:if test="CompletionDateTime">
        <xsl:attribute name="done">true</xsl:attribute>
      </xsl:if>
      <xsl:if test="$effort &gt;= 0 and $effort &lt;= 200">
        <xsl:attribute name="effort">
          <xsl:value-of select="format-number($effort div 100, '0.000000')"/>
        </xsl:attribute>
      </xsl:if>
      <xsl:if test="$importance &gt;= 0 and $importance &lt; 100">
        <xsl:attribute name="importance">
          <xsl:value-of select="format-number($importance div 100, '0.000000')"/>
        </xsl:attribute>
      </xsl:if>
      <xsl:if test="normalize-space(CompleteSubTasksInOrder) = '-1'">
        <xsl:attribute name="subtasksInOrder">true</xsl:attribute>
      </xsl:if>
      <name>
        <xsl:value-of select="@Caption"/>
      </name>
      <xsl:if test="string(Places/Place[1]) != ''">
        <place name="{Places/Place[1]}"/>
      </xsl:if>
      <xsl:call-template name="due-date"/>
      <xsl:if test="string(Note) != ''">
        <note>
          <xsl:value-of select="Note"/>
        </note>
      </xsl:if>
      <xsl:apply-templates select="TaskNode"/>
    </task>
  </xsl:template>

  <xsl:template match="TaskPlace">
    <place name="{@Caption}">
      <xsl:for-each select="Includes[string(@Place) != '']">
        <includes place="{@Place}"/>
      </xsl:for-each>
      <xsl:for-each select="Open">
        <xsl:variable name="start">
          <xsl:call-template name="time">
            <xsl:with-param name="value" select="@StartTime"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:variable name="end">
          <xsl:call-template name="time">
            <xsl:with-param name="value" select="@EndTime"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:variable name="days" select="normalize-space(translate(@Days, $lower, $upper))"/>
        <xsl:if test="$start != '' and $end != '' and $days != ''">
          <open days="{$days}" endTime="{$end}" startTime="{$start}"/>
        </xsl:if>
      </xsl:for-each>
    </place>
  </xsl:template>

  <!-- The due date, and a lead time in days or else from an earlier start. -->
  <xsl:template name="due-date">
    <xsl:variable name="due">
      <xsl:call-template name="date-time">
        <xsl:with-param name="value" select="DueDateTime"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:if test="$due != ''">
      <xsl:variable name="days" select="number(LeadTime)"/>
      <xsl:variable name="lead" select="date:seconds(normalize-space(DueDateTime))
                                        - date:seconds(normalize-space(StartDateTime))"/>
      <byDueDate dueDate="{$due}">
        <xsl:choose>
          <xsl:when test="$days &gt; 0">
            <xsl:attribute name="leadTime">
              <xsl:value-of select="concat('PT', round($days * 1440), 'M')"/>
            </xsl:attribute>
          </xsl:when>
          <xsl:when test="$lead &gt; 0">
            <xsl:attribute name="leadTime">
              <xsl:value-of select="concat('PT', floor($lead div 60), 'M')"/>
            </xsl:attribute>
          </xsl:when>
        </xsl:choose>
      </byDueDate>
    </xsl:if>
  </xsl:template>

  <!-- A date and time of the source as "YYYY-MM-DDTHH:MM:00": a time with a
       zone becomes UTC and keeps a final "Z"; one without stays local.
       Anything else gives nothing. -->
  <xsl:template name="date-time">
    <xsl:param name="value"/>
    <xsl:variable name="text" select="normalize-space($value)"/>
    <xsl:variable name="seconds" select="date:seconds($text)"/>
    <xsl:if test="$seconds = $seconds and substring($text, 11, 1) = 'T'">
      <xsl:variable name="zone" select="substring($text, 20)"/>
      <xsl:variable name="result">
        <xsl:choose>
          <xsl:when test="contains($zone, 'Z') or contains($zone, '+') or contains($zone, '-')">
            <xsl:value-of select="concat(substring(date:add('1970-01-01T00:00:00Z',
                                                            date:duration(floor($seconds))),
                                                   1, 16), ':00Z')"/>
          </xsl:when>
          <xsl:otherwise>
            <xsl:value-of select="concat(substring($text, 1, 16), ':00')"/>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:if test="translate(substring($result, 1, 4), '0123456789', '') = ''
                    and substring($result, 5, 1) = '-'">
        <xsl:value-of select="$result"/>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- A time of day "H:MM" or "HH:MM[:SS]" as "HH:MM:00"; else nothing. -->
  <xsl:template name="time">
    <xsl:param name="value"/>
    <xsl:variable name="text" select="normalize-space($value)"/>
    <xsl:variable name="hour" select="substring-before($text, ':')"/>
    <xsl:variable name="minute" select="substring(substring-after($text, ':'), 1, 2)"/>
    <xsl:if test="string-length($hour) &gt;= 1 and string-length($hour) &lt;= 2
                  and translate($hour, '0123456789', '') = ''
                  and string-length($minute) = 2
                  and translate($minute, '0123456789', '') = ''
                  and number($hour) &lt;= 24 and number($minute) &lt;= 59">
      <xsl:value-of select="concat(format-number($hour, '00'), ':', $minute, ':00')"/>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
